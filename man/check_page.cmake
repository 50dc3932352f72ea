# Renders the manual page PAGE with MAN at 80 columns, with every warning of the formatter on:
# it must render without a word on standard error, and a page of section 1 must have each of the
# sections that a program's page is expected to have.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8 ${MAN} --warnings=all -l ${PAGE}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "man -l ${PAGE}: status ${rc}\n${err}")
endif()
set(sections NAME DESCRIPTION "SEE ALSO")
if(PAGE MATCHES "\\.1$")
  list(APPEND sections SYNOPSIS OPTIONS ENVIRONMENT "EXIT STATUS" FILES EXAMPLES)
endif()
foreach(s ${sections})
  if(NOT out MATCHES "\n${s}\n")
    message(FATAL_ERROR "${PAGE} has no section ${s}:\n${out}")
  endif()
endforeach()
if(PAGE MATCHES "\\.1$" AND NOT out MATCHES "\n       TZ\n")
  message(FATAL_ERROR "${PAGE} does not describe TZ:\n${out}")
endif()
