# The data file type installed under STAGE, compiled by update-mime-database (TOOL) into a copy,
# is what the desktop (GIO) sees in a data file whatever its name, and in no other file, also not
# in other files named .dat.
set(share ${STAGE}/mime-check/share)
file(REMOVE_RECURSE ${STAGE}/mime-check)
file(COPY ${STAGE}/usr/share/mime/packages DESTINATION ${share}/mime)
execute_process(COMMAND ${TOOL} ${share}/mime RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "update-mime-database: ${err}")
endif()
set(files ${STAGE}/mime-check/files)
file(MAKE_DIRECTORY ${files})
configure_file(${DATA} ${files}/lower.dat COPYONLY)
configure_file(${DATA} ${files}/UPPER.DAT COPYONLY)
configure_file(${DATA} ${files}/no-extension COPYONLY)
file(WRITE ${files}/other.dat "sensor 1: 20.5\n")
file(WRITE ${files}/other.DAT "% Titles are not title lines\n")
# Each case: the name, and whether the desktop must see it as a data file.
foreach(case "lower.dat|1" "UPPER.DAT|1" "no-extension|1" "other.dat|0" "other.DAT|0")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 ours)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${share}:/usr/share XDG_DATA_HOME=${share}
      ${GIO} info -a standard::content-type ${files}/${name}
    OUTPUT_VARIABLE out ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "standard::content-type: ")
    message(FATAL_ERROR "gio info ${name} failed:\n${out}")
  endif()
  string(FIND "${out}" "standard::content-type: text/x-yorvane-data\n" at)
  if(ours AND at EQUAL -1)
    message(FATAL_ERROR "${name} is not seen as a data file:\n${out}")
  elseif(NOT ours AND NOT at EQUAL -1)
    message(FATAL_ERROR "${name} is claimed as a data file although it is none")
  endif()
endforeach()
