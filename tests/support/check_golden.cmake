# The run-and-compare of the golden-file tests: runs a program and compares its standard output byte
# for byte with the expected file; YV_UPDATE_GOLDEN=1 in the environment rewrites that file.

# Runs the command after the two words into ACTUAL and compares it with EXPECTED. run names the
# run in the message when it fails, output what it printed in the message when that differs.
function(yv_check_golden run output)
  execute_process(
    COMMAND ${ARGN}
    OUTPUT_FILE ${ACTUAL}
    ERROR_VARIABLE err
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${run} failed (${rc}): ${err}")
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
    message(FATAL_ERROR "${output} differs from ${EXPECTED}\n--- expected\n${want}\n--- actual (${ACTUAL})\n${got}")
  endif()
endfunction()
