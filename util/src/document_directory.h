// Which files of the document directory count as its documents.
#ifndef VELMARUTILS_DOCUMENT_DIRECTORY_H_
#define VELMARUTILS_DOCUMENT_DIRECTORY_H_

#include "file_descriptor.h"
#include "file_identity.h"
#include "padded_text.h"

// Opens the document `name` in `directory`: the regular file that
// `directory/name` leads to, links followed. A caller that can read past
// permissions (root, or anyone with CAP_DAC_READ_SEARCH or CAP_DAC_OVERRIDE
// in effect) opens it as the least of those who can change what that path
// leads to would open it (path_writers.h), so that nobody can have it show
// a file they could not read themselves; it reads with its own rights only
// where root alone can change the whole path. Anyone else opens as they are.
// A read_status (read_status.h).
int open_document(const char* directory, const char* name, file_descriptor* opened);

// The contents of the document `name` in `directory`, opened by
// open_document here or, once documents are opened elsewhere
// (document_opener.h), by the process that opens them; `identity` as
// read_opened_file sets it. A read_status.
int read_document(const char* directory, const char* name, padded_text* contents,
                  file_identity* identity = nullptr);

#endif  // VELMARUTILS_DOCUMENT_DIRECTORY_H_
