# Runs yorvane-show --once on one data file at a fixed reading and zone and compares the frame
# byte for byte with the expected file; YV_UPDATE_GOLDEN=1 in the environment rewrites it.
include(${CMAKE_CURRENT_LIST_DIR}/../support/check_golden.cmake)
yv_check_golden("yorvane-show --once --size ${SIZE} ${DATA}" "frame"
                ${CMAKE_COMMAND} -E env TZ=EST5EDT ${SHOW} --once --color=always --size ${SIZE} --at "2026-12-10 09:30:15" ${DATA})
