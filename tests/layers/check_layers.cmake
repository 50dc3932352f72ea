# Fails, naming file:line, when a source file includes a header of a higher layer. The layers run
# dates <- markup <- preview <- host, screen <- editor, show, with app/ on top: host/ (the command
# line and the headless host) and screen/ (the grid of cells) stand beside each other on the
# preview; show/, the display, stands beside the editor and is used by app/ alone; platform/win.h
# and platform/text_encoding.h may be included anywhere, and the platform backends include none
# of markup/, preview/ or editor/.
# Usage: cmake -DROOT=<source folder> -P check_layers.cmake

# The project folders each folder's files may include, besides platform/win.h and themselves.
set(allowed_dates "dates")
set(allowed_markup "markup;dates")
set(allowed_preview "preview;markup;dates")
set(allowed_host "host;preview;markup;dates;platform")
set(allowed_screen "screen;preview;markup;dates;platform")
set(allowed_editor "editor;host;screen;preview;markup;dates")
set(allowed_show "show;host;screen;preview;markup;dates;platform")
set(allowed_app "app;show;editor;host;screen;preview;markup;dates;platform")
set(allowed_platform "platform;dates")
# Inside markup/ the compiler's parts run one way too: scanner -> keywords -> directives ->
# reader, with the ob stream below them all. A file includes only the headers of its own part and
# of the parts listed after it; a file of no listed part is not ranked.
set(markup_parts scanner keywords directives reader ob_stream)
set(project_folders dates markup preview host screen editor show app platform fuzz bench tests)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "check_layers.cmake: ROOT is not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(violations 0)
set(checked 0)
foreach(layer dates markup preview host screen editor show app platform)
  file(GLOB_RECURSE files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(f ${files})
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${f} lines)
    set(n 0)
    foreach(line IN LISTS lines)
      math(EXPR n "${n} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
        continue()
      endif()
      set(header ${CMAKE_MATCH_1})
      if(header STREQUAL "platform/win.h" OR header STREQUAL "platform/text_encoding.h")
        continue()
      endif()
      string(REGEX MATCH "^[^/]+" folder "${header}")
      if(NOT header MATCHES "/")
        continue()  # a header beside the file, in its own folder
      endif()
      list(FIND project_folders "${folder}" is_project)
      if(is_project EQUAL -1)
        continue()  # not a project header
      endif()
      if(layer STREQUAL "markup" AND folder STREQUAL "markup")
        get_filename_component(own_part ${f} NAME_WE)
        get_filename_component(included_part ${header} NAME_WE)
        list(FIND markup_parts "${own_part}" own_rank)
        list(FIND markup_parts "${included_part}" included_rank)
        if(NOT own_rank EQUAL -1 AND NOT included_rank EQUAL -1 AND included_rank LESS own_rank)
          file(RELATIVE_PATH rel ${ROOT} ${f})
          message(NOTICE "${rel}:${n}: markup/ includes ${header} in ${own_part}, which ${included_part} reads through")
          math(EXPR violations "${violations} + 1")
        endif()
        continue()
      endif()
      list(FIND allowed_${layer} "${folder}" ok)
      if(ok EQUAL -1)
        file(RELATIVE_PATH rel ${ROOT} ${f})
        message(NOTICE "${rel}:${n}: ${layer}/ includes ${header}, of a higher layer or outside its own")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "check_layers.cmake: no source files under ${ROOT}")
endif()
if(violations GREATER 0)
  message(FATAL_ERROR "${violations} includes run against the layers (dates <- markup <- preview <- host, screen <- editor, show <- app)")
endif()
message(STATUS "${checked} files include only their own and lower layers")
