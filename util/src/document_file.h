// Opening a document's file and reading it whole, before anything parses it.
#ifndef VELMARUTILS_DOCUMENT_FILE_H_
#define VELMARUTILS_DOCUMENT_FILE_H_

#include <cstddef>

#include "file_descriptor.h"
#include "file_identity.h"
#include "padded_text.h"

// No document is larger: reading one would cost the report its whole size in
// memory. A test build may make it smaller, to try the limit itself.
#ifndef VELMAR_LARGEST_DOCUMENT_BYTES
#define VELMAR_LARGEST_DOCUMENT_BYTES (size_t{1} << 30)
#endif
constexpr size_t largest_document_bytes = VELMAR_LARGEST_DOCUMENT_BYTES;

// Opens for reading the regular file that `name` leads to in the directory
// `directory_fd` (AT_FDCWD or an O_PATH descriptor will do), links
// followed, and leaves it in `*opened`. A FIFO, socket or device is never
// opened, so that neither a writer waiting on it nor a device that acts on
// being opened can tell the report was there; nor is a file larger than
// largest_document_bytes. A read_status (read_status.h).
int open_regular_file_at(int directory_fd, const char* name, file_descriptor* opened);

// The contents of the file open at `fd`, exactly as large as it was when
// looked at here: one that holds a hole, grows or shrinks meanwhile, or
// holds more than largest_document_bytes, gives none. Where `identity` is
// given, it is set to the file's as it was when the reading began. A
// read_status.
int read_opened_file(int fd, padded_text* contents, file_identity* identity = nullptr);

// Both of the above for `path`, whoever owns the file.
int read_regular_file(const char* path, padded_text* contents);

#endif  // VELMARUTILS_DOCUMENT_FILE_H_
