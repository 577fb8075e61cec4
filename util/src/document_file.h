// Reading a document's file whole, before anything parses it.
#ifndef VELMARUTILS_DOCUMENT_FILE_H_
#define VELMARUTILS_DOCUMENT_FILE_H_

#include "padded_text.h"

// The contents of the regular file at `path`, or false when it cannot be
// opened or read or is anything but a regular file.
bool read_regular_file(const char* path, padded_text* contents);

#endif  // VELMARUTILS_DOCUMENT_FILE_H_
