# The metainfo installed under STAGE passes appstreamcli (TOOL) without the network, on its own
# and together with the desktop entry that it launches, with not even a pedantic hint; and it
# names the licence and the developer.
file(GLOB metainfo ${STAGE}/usr/share/metainfo/*.metainfo.xml)
if(NOT metainfo)
  message(FATAL_ERROR "no metainfo under ${STAGE}/usr/share/metainfo")
endif()
foreach(run "validate;--pedantic;--no-net;${metainfo}" "validate-tree;--pedantic;--no-net;${STAGE}")
  execute_process(COMMAND ${TOOL} ${run} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  # A hint is a line "X: id:line: tag", X one of E, W, I and P.
  if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EWIP]: ")
    message(FATAL_ERROR "appstreamcli ${run}: status ${rc}\n${out}")
  endif()
endforeach()
file(READ ${metainfo} xml)
foreach(want "<project_license>MIT</project_license>" "<developer_name>[^<]+</developer_name>"
    "<screenshot type=\"default\">")
  if(NOT xml MATCHES "${want}")
    message(FATAL_ERROR "${metainfo} has no ${want}")
  endif()
endforeach()
# The screenshot it names is the one the package ships.
if(NOT xml MATCHES "<image[^>]*>[^<]*/([^/<]+)</image>")
  message(FATAL_ERROR "${metainfo} names no screenshot image")
endif()
if(NOT EXISTS ${STAGE}/usr/share/yorvane/screenshots/${CMAKE_MATCH_1})
  message(FATAL_ERROR "the screenshot ${CMAKE_MATCH_1} is not installed under usr/share/yorvane/screenshots")
endif()
