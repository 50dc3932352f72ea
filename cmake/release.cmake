# The release that this source is, from the newest entry of NEWS ("Yorvane VERSION (YYYY-MM-DD)"):
# its version must be the project's, so that a new version cannot go out without its entry, and
# its date becomes YORVANE_RELEASE_DATE (for the metainfo) and YORVANE_RELEASE_EPOCH. Where the
# Debian packaging is present, its newest changelog entry must be of the same version and by the
# Maintainer of debian/control, the one place that names the maintainer.
file(STRINGS ${CMAKE_SOURCE_DIR}/NEWS yv_news LIMIT_COUNT 1)
if(NOT yv_news MATCHES "^Yorvane ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
  message(FATAL_ERROR "NEWS: the first line is no entry \"Yorvane VERSION (YYYY-MM-DD)\": ${yv_news}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS: the newest entry is ${CMAKE_MATCH_1}, the project "
    "${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()
set(YORVANE_RELEASE_DATE ${CMAKE_MATCH_2})

# The same date as seconds since 1970, for the tools that stamp their output (the manual pages'
# footers): they show the release's date, never the build's, and two builds agree.
execute_process(COMMAND date -u -d "${YORVANE_RELEASE_DATE}" +%s OUTPUT_VARIABLE YORVANE_RELEASE_EPOCH
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE yv_rc)
if(NOT yv_rc EQUAL 0 OR NOT YORVANE_RELEASE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "date could not read the release date ${YORVANE_RELEASE_DATE}")
endif()

if(EXISTS ${CMAKE_SOURCE_DIR}/debian/changelog AND EXISTS ${CMAKE_SOURCE_DIR}/debian/control)
  file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog yv_changelog)
  list(GET yv_changelog 0 yv_head)
  if(NOT yv_head MATCHES "^yorvane \\(([^)-]+)-[^)]+\\) ")
    message(FATAL_ERROR "debian/changelog: the first line is no entry of a Debian revision: ${yv_head}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "debian/changelog: the newest entry is of ${CMAKE_MATCH_1}, the project "
      "${PROJECT_VERSION}")
  endif()
  file(STRINGS ${CMAKE_SOURCE_DIR}/debian/control yv_maintainer REGEX "^Maintainer: ")
  string(REGEX REPLACE "^Maintainer: " "" yv_maintainer "${yv_maintainer}")
  foreach(line IN LISTS yv_changelog)
    if(line MATCHES "^ -- (.*)  [A-Z][a-z][a-z], ")
      if(NOT CMAKE_MATCH_1 STREQUAL yv_maintainer)
        message(FATAL_ERROR "debian/changelog: the newest entry is signed by ${CMAKE_MATCH_1}, "
          "not by the Maintainer of debian/control, ${yv_maintainer}")
      endif()
      break()
    endif()
  endforeach()
endif()
