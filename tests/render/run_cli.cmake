# Runs yorvane-render with the given arguments and checks its exit status, standard output and
# standard error. An argument SIZE:<n> stands for a file of n bytes written here first.
set(args "")
foreach(a IN LISTS ARGS)
  if(a MATCHES "^SIZE:([0-9]+)$")
    set(file ${WORK}/size_${CMAKE_MATCH_1}.dat)
    if(NOT EXISTS ${file})
      string(REPEAT "x" ${CMAKE_MATCH_1} bytes)
      file(WRITE ${file} "${bytes}")
    endif()
    list(APPEND args ${file})
  else()
    list(APPEND args "${a}")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=EST5EDT ${RENDER} ${args}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE rc)
if(NOT rc EQUAL STATUS)
  message(FATAL_ERROR "exit status ${rc}, expected ${STATUS}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT out MATCHES "${OUT_REGEX}")
  message(FATAL_ERROR "stdout does not match \"${OUT_REGEX}\":\n${out}")
endif()
if(NOT err MATCHES "${ERR_REGEX}")
  message(FATAL_ERROR "stderr does not match \"${ERR_REGEX}\":\n${err}")
endif()
