// Reading a document's file whole, before anything parses it.
#ifndef VELMARUTILS_DOCUMENT_FILE_H_
#define VELMARUTILS_DOCUMENT_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <optional>

#include "padded_text.h"

// No document is larger: a sparse file costs its writer nothing, and
// reading it would cost the report its whole size in memory.
constexpr size_t largest_document_bytes = size_t{1} << 30;

// The contents of the regular file at `path`, links followed, whoever owns
// it; false when it cannot be opened or read, is anything but a regular file
// or holds more than largest_document_bytes.
bool read_regular_file(const char* path, padded_text* contents);

// The same for the file that `name` leads to in the directory `directory_fd`
// (an O_PATH descriptor will do). With `owner`, a file of any other user
// counts as missing. A FIFO, socket or device is never opened, so that
// neither a writer waiting on it nor a device that acts on being opened can
// tell the report was there.
bool read_regular_file_at(int directory_fd, const char* name, std::optional<uid_t> owner,
                          padded_text* contents);

#endif  // VELMARUTILS_DOCUMENT_FILE_H_
