# The metainfo installed under STAGE passes appstreamcli (TOOL) without the network, on its own
# and together with the desktop entry that it launches.
file(GLOB metainfo ${STAGE}/usr/share/metainfo/*.metainfo.xml)
if(NOT metainfo)
  message(FATAL_ERROR "no metainfo under ${STAGE}/usr/share/metainfo")
endif()
foreach(run "validate;--no-net;${metainfo}" "validate-tree;--no-net;${STAGE}")
  execute_process(COMMAND ${TOOL} ${run} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli ${run}: status ${rc}\n${out}")
  endif()
endforeach()
