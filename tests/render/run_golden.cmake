# Runs yorvane-render on one data text at a fixed reading and zone and compares its output
# byte for byte with the expected file; YV_UPDATE_GOLDEN=1 in the environment rewrites it.
include(${CMAKE_CURRENT_LIST_DIR}/../support/check_golden.cmake)
set(args --at "${AT}" --width ${WIDTH})
if(MODE STREQUAL "dump")
  list(APPEND args --dump)
endif()
yv_check_golden("yorvane-render ${args} ${DATA}" "output" ${CMAKE_COMMAND} -E env TZ=${TZ} ${RENDER} ${args} ${DATA})
