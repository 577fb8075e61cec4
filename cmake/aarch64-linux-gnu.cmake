# Cross build for 64-bit Arm on an amd64 Debian host, using Debian's cross
# compilers and multiarch arm64 -dev packages (scripts/install-arm64-deps).
#
#   cmake -S . -B build-arm64 \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# Test executables run under qemu-user through CMAKE_CROSSCOMPILING_EMULATOR,
# so ctest and gtest_discover_tests work without binfmt_misc.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(_cross_triplet aarch64-linux-gnu)

find_program(_cross_cc ${_cross_triplet}-gcc REQUIRED)
find_program(_cross_cxx ${_cross_triplet}-g++ REQUIRED)
set(CMAKE_C_COMPILER ${_cross_cc})
set(CMAKE_CXX_COMPILER ${_cross_cxx})
# Keep CMake from picking the host's ar/ranlib/strip for arm64 objects.
find_program(CMAKE_AR ${_cross_triplet}-ar REQUIRED)
find_program(CMAKE_RANLIB ${_cross_triplet}-ranlib REQUIRED)
# cmake --install --strip strips arm64 binaries with it.
find_program(CMAKE_STRIP ${_cross_triplet}-strip REQUIRED)
set(CMAKE_LIBRARY_ARCHITECTURE ${_cross_triplet})
# GNUInstallDirs picks the multiarch library directory for native builds
# only; the arm64 package is to have the same layout as the amd64 one.
set(CMAKE_INSTALL_LIBDIR lib/${_cross_triplet} CACHE PATH "Object code libraries")

# Multiarch puts the arm64 libraries in /usr/lib/aarch64-linux-gnu on the
# host root, not in a sysroot, so libraries, headers and CMake package files
# must be looked up on the host prefixes too (CMAKE_LIBRARY_ARCHITECTURE
# keeps that to the arm64 subdirectories). Programs are always host ones.
set(CMAKE_FIND_ROOT_PATH /usr/${_cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkgconf:arm64 ships this wrapper; its personality only knows the arm64 .pc
# directories. PKG_CONFIG_LIBDIR pins that anyway, and PKG_CONFIG_PATH is
# dropped so an amd64 path from the caller's shell cannot leak amd64 flags in.
find_program(PKG_CONFIG_EXECUTABLE ${_cross_triplet}-pkg-config REQUIRED)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${_cross_triplet}/pkgconfig:/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# The guest runs against the host root (-L /): the multiarch libc6:arm64 and
# libstdc++6:arm64 then supply the loader, libc and libstdc++ as one matched
# set. Pointing -L at /usr/aarch64-linux-gnu instead takes ld.so from the
# cross libc package but libc.so.6 from libc6:arm64, two different glibc
# builds, which works only while their private ABI happens to agree. The
# explicit -L also overrides QEMU_LD_PREFIX and qemu's built-in prefix.
# The static qemu is preferred: the dynamic one is itself subject to the
# host loader, so an LD_PRELOAD meant for the guest makes it print errors.
find_program(_cross_qemu NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_cross_qemu};-L;/"
    CACHE STRING "Runs arm64 executables on the build host")
