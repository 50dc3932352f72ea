# Fails, naming the symbols, when PROGRAM holds code or data of LIBRARY: every global symbol that
# LIBRARY defines (functions and variables, not the shared inline and template copies) is looked
# for among those PROGRAM defines. OWN_COPY names the calls that each program supplies its own
# of (the resource look-ups of platform/win.h), which the program may define too.
# Usage: cmake -DNM=<nm> -DPROGRAM=<executable> -DLIBRARY=<static library> [-DOWN_COPY=a;b]
#        -P check_no_code_of.cmake
function(strong_symbols file out)
  execute_process(COMMAND ${NM} --defined-only --extern-only ${file}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${file}")
  endif()
  string(REGEX MATCHALL " [TDBR] [^\n]+" found "${listing}")
  list(TRANSFORM found REPLACE "^ [TDBR] " "")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

strong_symbols(${LIBRARY} library_symbols)
strong_symbols(${PROGRAM} program_symbols)
list(LENGTH library_symbols n)
if(n EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} defines no symbols: nothing to check against")
endif()
foreach(name ${OWN_COPY})
  list(FILTER library_symbols EXCLUDE REGEX "${name}")
endforeach()
set(both "")
foreach(s ${library_symbols})
  list(FIND program_symbols "${s}" at)
  if(NOT at EQUAL -1)
    list(APPEND both "${s}")
  endif()
endforeach()
if(both)
  list(JOIN both "\n  " listed)
  message(NOTICE "${PROGRAM} holds these symbols of ${LIBRARY}:\n  ${listed}")
  message(FATAL_ERROR "${PROGRAM} links code of ${LIBRARY}")
endif()
message(STATUS "none of the ${n} symbols of ${LIBRARY} is in ${PROGRAM}")
