# The upstream version of the first entry of a Debian changelog, read without
# any dpkg tool so that configuring needs nothing beyond CMake.
#
# The archive gives one upstream release many package versions: an epoch
# (1:1.0.0-1), a Debian revision (1.0.0-1), and, on a native package such as
# ours, the suffixes of a rebuild (1.0.0+b1), a stable update (1.0.0+deb12u1)
# and a backport (1.0.0~bpo12+1), alone or stacked (1.0.0+deb12u1+b1). All of
# them are release 1.0.0 to the program and its man page.

# Sets `out_var` to MAJOR.MINOR.PATCH taken from `line`, the changelog's
# first line ("<source> (<version>) <distribution>; urgency=..."), or to ""
# when the line names no such version.
function(changelog_upstream_version line out_var)
  set(version "")
  if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^) ]+)\\) ")
    set(version ${CMAKE_MATCH_1})
    # The epoch, then the Debian revision: everything after the last hyphen.
    string(REGEX REPLACE "^[0-9]+:" "" version "${version}")
    string(REGEX REPLACE "-[^-]+$" "" version "${version}")
    # What is left of a native version is the release and the archive's
    # suffixes, the last one added last.
    set(stripped "")
    while(NOT stripped STREQUAL version)
      set(stripped "${version}")
      string(REGEX REPLACE "(\\+b[0-9]+|\\+deb[0-9]+u[0-9]+|~bpo[0-9]+\\+[0-9]+)$" ""
        version "${version}")
    endwhile()
    if(NOT version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
      set(version "")
    endif()
  endif()
  set(${out_var} "${version}" PARENT_SCOPE)
endfunction()
