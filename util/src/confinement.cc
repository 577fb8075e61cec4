// The calls of this library's fetches and look-ups: openat without a write
// flag (O_PATH, then read-only through /proc/self/fd), newfstatat, read,
// close and the C library's memory calls; jansson adds /dev/urandom, opened
// read-only, and getrandom. velmar-serverreport's list allows exactly these.
#include "velmarutils.h"

extern "C" VELMARUTILS_EXPORT const int velmarutils_confinement_revision =
    VELMARUTILS_CONFINEMENT_REVISION;
