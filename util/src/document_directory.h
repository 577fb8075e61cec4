// Which files of the document directory count as its documents.
#ifndef VELMARUTILS_DOCUMENT_DIRECTORY_H_
#define VELMARUTILS_DOCUMENT_DIRECTORY_H_

#include "padded_text.h"

// The contents of the document `name` in `directory`: the regular file that
// `directory/name` leads to, links followed. Run as root, it is opened as
// the least of those who can change what that path leads to would open it
// (path_writers.h), so that nobody can have root show a file they could not
// read themselves; root reads as root only where root alone can change the
// whole path. Anyone else opens as they are. A read_status (read_status.h).
int read_document(const char* directory, const char* name, padded_text* contents);

#endif  // VELMARUTILS_DOCUMENT_DIRECTORY_H_
