# Runs the layer check on the fixture tree upward/, whose files break the layers on purpose, and
# fails unless it fails and names exactly the upward includes, each with its file and line.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with upward includes:\n${out}${err}")
endif()
set(expected
  "dates/reaches_up.h:3: dates/ includes markup/scanner.h"
  "markup/reaches_up.cpp:5: markup/ includes preview/layout.h"
  "markup/reaches_up.cpp:6: markup/ includes editor/edit_buffer.h"
  "markup/reaches_up.cpp:7: markup/ includes platform/headless/headless.h"
  "markup/directives.cpp:4: markup/ includes markup/keywords.h in directives"
  "markup/directives.cpp:5: markup/ includes markup/scanner.h in directives"
  "preview/reaches_up.cpp:3: preview/ includes editor/main_window.h"
  "preview/reaches_up.cpp:4: preview/ includes host/cli.h"
  "editor/reaches_up.cpp:8: editor/ includes show/display.h"
  "editor/reaches_up.cpp:9: editor/ includes app/cli_table.h"
  "screen/reaches_up.cpp:3: screen/ includes host/headless_host.h"
  "screen/reaches_up.cpp:4: screen/ includes show/terminal.h"
  "host/reaches_up.cpp:3: host/ includes editor/main_window.h"
  "platform/headless/reaches_up.cpp:3: platform/ includes preview/preview_pane.h")
foreach(line ${expected})
  string(FIND "${err}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layer check did not report \"${line}\":\n${err}")
  endif()
endforeach()
string(REGEX MATCHALL "[^\n]*: [a-z]+/ includes [^\n]*" reported "${err}")
list(LENGTH reported n)
list(LENGTH expected want)
if(NOT n EQUAL want)
  message(FATAL_ERROR "the layer check reported ${n} includes, not ${want}:\n${err}")
endif()
