#include "document_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "document_file.h"
#include "file_descriptor.h"
#include "path_writers.h"
#include "read_status.h"
#include "reading_identity.h"

int read_document(const char* directory, const char* name, padded_text* contents) {
  const std::string path = std::string(directory) + "/" + name;
  reading_identity reader;
  // Only root reads beyond its own identity, and only root can switch it.
  if (geteuid() == 0) {
    const int status = path_writers(path, &reader);
    if (status != document_read) return status;
  }
  file_descriptor opened(-1);
  {
    // Only the open runs as the reader: whatever else the caller's thread
    // does keeps its own identity. The path is looked up anew as the
    // reader, so that every directory on it must let the reader through.
    const acting_as as(reader);
    if (!as.ok()) return not_a_document;
    const int status = open_regular_file_at(AT_FDCWD, path.c_str(), &opened);
    if (status != document_read) return status;
  }
  return read_opened_file(opened.get(), contents);
}
