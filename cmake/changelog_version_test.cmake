# cmake -P cmake/changelog_version_test.cmake: every version form the archive
# gives one release, and lines that name no release.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/changelog_version.cmake)

# Each case: the version in the changelog's first line, then the release
# expected from it ("" for a line that must be refused).
set(cases
  "1.0.0" "1.0.0"
  "1.0.0+b1" "1.0.0"
  "1.0.0+b12" "1.0.0"
  "1.0.0+deb12u1" "1.0.0"
  "1.0.0+deb12u1+b2" "1.0.0"
  "1.0.0~bpo12+1" "1.0.0"
  "1.0.0-1" "1.0.0"
  "1.0.0-1+b1" "1.0.0"
  "1.0.0-1~bpo12+1" "1.0.0"
  "1.0.0-0.1" "1.0.0"
  "1:1.0.0-1" "1.0.0"
  "2:1.0.0" "1.0.0"
  "12.34.567" "12.34.567"
  "1.0" ""
  "1.0.0.1" ""
  "1.0.0+git20261223" ""
  "1.0.0~rc1" ""
  "1.0.0+b" ""
  "1.0.0-" ""
  "v1.0.0" ""
)
set(failures 0)
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 2)
  math(EXPR expected_index "${index} + 1")
  list(GET cases ${index} version)
  list(GET cases ${expected_index} expected)
  set(line "velmar-serverreport (${version}) unstable; urgency=medium")
  changelog_upstream_version("${line}" found)
  if(NOT found STREQUAL expected)
    message(SEND_ERROR "${version}: gave \"${found}\", expected \"${expected}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# The version must be the one in parentheses of a changelog's first line.
foreach(line
    "velmar-serverreport 1.0.0 unstable; urgency=medium"
    "velmar-serverreport (1.0.0 unstable; urgency=medium"
    "  * velmar-serverreport (1.0.0) unstable; urgency=medium"
    "")
  changelog_upstream_version("${line}" found)
  if(NOT found STREQUAL "")
    message(SEND_ERROR "\"${line}\": gave \"${found}\", expected none")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} changelog version cases failed")
endif()
