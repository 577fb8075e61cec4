# Writes OUTPUT: one {"name", __NR_name} line for every system call that the
# compiler's <sys/syscall.h> numbers, for the architecture it builds for.
#
# usage: set COMPILER and OUTPUT, then include() this file.
file(WRITE ${OUTPUT}.cc "#include <sys/syscall.h>\n")
execute_process(COMMAND ${COMPILER} -dM -E ${OUTPUT}.cc
  OUTPUT_VARIABLE macros RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${COMPILER} could not list <sys/syscall.h>")
endif()
string(REGEX MATCHALL "#define __NR_[a-z0-9_]+ " names "${macros}")
list(SORT names)
set(lines "")
foreach(name IN LISTS names)
  string(REGEX REPLACE "#define __NR_([a-z0-9_]+) " "\\1" name "${name}")
  string(APPEND lines "{\"${name}\", __NR_${name}},\n")
endforeach()
# Rewritten only when it changes, so that configuring again rebuilds nothing.
file(WRITE ${OUTPUT}.new "${lines}")
configure_file(${OUTPUT}.new ${OUTPUT} COPYONLY)
