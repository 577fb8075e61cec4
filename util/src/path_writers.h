// Who can change what a path leads to.
#ifndef VELMARUTILS_PATH_WRITERS_H_
#define VELMARUTILS_PATH_WRITERS_H_

#include <string>

#include "reading_identity.h"

// Walks `path` from / (a relative one from the working directory's path),
// every link resolved as the kernel resolves it, and sets `*writers` to the
// least of everyone who can change an entry on the way: the owner of each
// directory looked in, its group and everyone else where its mode lets them
// write, the named users and groups whose entry in its access ACL grants
// write (in a sticky directory, only the owner of the entry besides the
// directory's own), and the owner of each link. A read_status: not_a_document
// where the path leads nowhere.
int path_writers(const std::string& path, reading_identity* writers);

#endif  // VELMARUTILS_PATH_WRITERS_H_
