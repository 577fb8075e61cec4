// The calls of this library's fetches and look-ups: openat without a write
// flag (O_PATH, then read-only through /proc/self/fd), newfstatat, lseek,
// readlinkat, getcwd (for a relative directory), read, close, the identity
// calls around an open (geteuid, getgroups, setfsuid, setfsgid, the raw
// setgroups) and the C library's memory calls; jansson adds /dev/urandom,
// opened read-only, and getrandom. velmar-serverreport's list
// (serverreport/sandbox_filter.cc) allows these; a call added here goes
// there too, with a new revision.
#include "velmarutils.h"

extern "C" VELMARUTILS_EXPORT const int velmarutils_confinement_revision =
    VELMARUTILS_CONFINEMENT_REVISION;
