# Runs PROGRAM with the given arguments and checks its exit status, standard output and
# standard error. An argument SIZE:<n> stands for a file of n bytes written here first, FIFO:<name>
# for a named pipe made here with no writer. With WRAP set, the program runs under `sh -c WRAP`
# with the program and its arguments as "$@" (to pipe standard input, or to send or close output).
set(args "")
foreach(a IN LISTS ARGS)
  if(a MATCHES "^SIZE:([0-9]+)$")
    set(file ${WORK}/size_${CMAKE_MATCH_1}.dat)
    if(NOT EXISTS ${file})
      # Tests run in parallel and may want the same file: each writes its own copy and renames it
      # into place, so no test ever reads a file that another is still writing.
      string(REPEAT "x" ${CMAKE_MATCH_1} bytes)
      string(RANDOM LENGTH 12 tag)
      file(WRITE ${file}.${tag} "${bytes}")
      file(RENAME ${file}.${tag} ${file})
    endif()
    list(APPEND args ${file})
  elseif(a MATCHES "^FIFO:(.+)$")
    set(file ${WORK}/${CMAKE_MATCH_1})
    file(REMOVE ${file})
    execute_process(COMMAND mkfifo ${file} RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "mkfifo ${file} failed")
    endif()
    list(APPEND args ${file})
  else()
    list(APPEND args "${a}")
  endif()
endforeach()
set(run ${PROGRAM} ${args})
if(WRAP)
  set(run sh -c "${WRAP}" sh ${run})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=EST5EDT ${run}
  WORKING_DIRECTORY ${WORK}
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
