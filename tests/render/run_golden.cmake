# Runs yorvane-render on one data text at a fixed reading and zone and compares its output
# byte for byte with the expected file; YV_UPDATE_GOLDEN=1 in the environment rewrites it.
set(args --at "${AT}" --width ${WIDTH})
if(MODE STREQUAL "dump")
  list(APPEND args --dump)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=${TZ} ${RENDER} ${args} ${DATA}
  OUTPUT_FILE ${ACTUAL}
  ERROR_VARIABLE err
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "yorvane-render ${args} ${DATA} failed (${rc}): ${err}")
endif()
if(DEFINED ENV{YV_UPDATE_GOLDEN})
  file(COPY_FILE ${ACTUAL} ${EXPECTED})
  message(STATUS "rewrote ${EXPECTED}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL} ${EXPECTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  file(READ ${ACTUAL} got)
  if(EXISTS ${EXPECTED})
    file(READ ${EXPECTED} want)
  else()
    set(want "(no expected file)")
  endif()
  message(FATAL_ERROR "output differs from ${EXPECTED}\n--- expected\n${want}\n--- actual (${ACTUAL})\n${got}")
endif()
