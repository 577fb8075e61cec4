// The calls of this library, in the two processes of a confined report.
// Where the fetches ask another process for their documents
// (velmarutils_open_documents_through): sendmsg and recvmsg on that socket,
// then newfstatat, lseek, read and close on what comes back, and the C
// library's memory calls. In the process that serves them
// (velmarutils_serve_document_openings): recvmsg and sendmsg on its socket,
// openat without a write flag (O_PATH, then read-only through
// /proc/self/fd), newfstatat, readlinkat, getcwd (for a relative
// directory), getxattr (a directory's ACL), close, the identity calls around
// an open (geteuid, getgroups, capget, capset, setfsuid, setfsgid, the raw
// setgroups) and memory. jansson's /dev/urandom is read before either list
// holds. velmar-serverreport's lists (serverreport/sandbox_filter.cc) allow
// these; a call added here goes there too, with a new revision.
#include "velmarutils.h"

extern "C" VELMARUTILS_EXPORT const int velmarutils_confinement_revision =
    VELMARUTILS_CONFINEMENT_REVISION;
