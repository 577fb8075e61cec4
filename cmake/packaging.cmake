# Debian package of the report: the binary, libvelmarutils with its SONAME
# links, and the man page.
#
#   cmake -S . -B build-pkg -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build-pkg
#   cpack --config build-pkg/CPackConfig.cmake -G DEB -B build-pkg/packages
#
# With /usr as the install prefix the library goes to /usr/lib/<multiarch>
# and velmarutils.pc names the prefix the package installs to; with the
# default prefix the library lands in /usr/lib, which the loader searches
# as well.

# Debian wants man pages compressed, and -n keeps the package reproducible.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(_man_page ${PROJECT_SOURCE_DIR}/doc/velmar-serverreport.1)
set(_man_page_gz ${PROJECT_BINARY_DIR}/doc/velmar-serverreport.1.gz)
add_custom_command(OUTPUT ${_man_page_gz}
  COMMAND ${CMAKE_COMMAND} -E copy ${_man_page} ${PROJECT_BINARY_DIR}/doc/velmar-serverreport.1
  COMMAND ${GZIP_EXECUTABLE} -9nf ${PROJECT_BINARY_DIR}/doc/velmar-serverreport.1
  DEPENDS ${_man_page}
  VERBATIM)
add_custom_target(man_page ALL DEPENDS ${_man_page_gz})
install(FILES ${_man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The installed binary finds libvelmarutils.so.0 in the system library
# directory; CMake drops the build tree's RUNPATH at install, and no install
# RUNPATH is set so that none can point anywhere else.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmar-serverreport)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "diagnostic report of a Velmar audio server installation")
set(CPACK_PACKAGE_DESCRIPTION
  "velmar-serverreport prints the settings, configuration, runtime status, sources, scheduled source selections and data store of a Velmar audio server as one plain-text report, with keys, contacts and the internal configuration masked.")
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmar server team <server-team@velmar.invalid>")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)

# CPack would ask dpkg on the build host, which names the host's architecture
# in a cross build.
if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  elseif(NOT CMAKE_CROSSCOMPILING)
    execute_process(COMMAND dpkg --print-architecture
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  else()
    message(FATAL_ERROR "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}: "
      "set CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
  endif()
endif()

# Written out rather than computed by dpkg-shlibdeps, which looks for the
# host's libraries and so cannot serve the cross build. The lower bounds are
# what dpkg-shlibdeps gives for both architectures' binaries on Debian 12.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11), libjansson4 (>= 2.14), libglib2.0-0 (>= 2.12.0)")
# A shlibs file for libvelmarutils.so.0, and with it the ldconfig calls in
# postinst and postrm, as for any library in a system directory.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

include(CPack)
