# Runs yorvane-show --once on one data file at a fixed reading and zone and compares the frame
# byte for byte with the expected file; YV_UPDATE_GOLDEN=1 in the environment rewrites it.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=EST5EDT ${SHOW} --once --size ${SIZE} --at "2026-12-10 09:30:15" ${DATA}
  OUTPUT_FILE ${ACTUAL}
  ERROR_VARIABLE err
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "yorvane-show --once --size ${SIZE} ${DATA} failed (${rc}): ${err}")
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
  message(FATAL_ERROR "frame differs from ${EXPECTED}\n--- expected\n${want}\n--- actual (${ACTUAL})\n${got}")
endif()
