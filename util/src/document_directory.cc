#include "document_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "document_file.h"
#include "document_opener.h"
#include "file_descriptor.h"
#include "path_writers.h"
#include "read_status.h"
#include "reading_identity.h"

int open_document(const char* directory, const char* name, file_descriptor* opened) {
  const std::string path = std::string(directory) + "/" + name;
  reading_identity reader;
  // Only a caller that reads past permissions can be made to show what a
  // writer could not read.
  if (reads_past_permissions()) {
    const int status = path_writers(path, &reader);
    if (status != document_read) return status;
  }
  // Only the open runs as the reader: whatever else the caller's thread
  // does keeps its own identity. The path is looked up anew as the
  // reader, so that every directory on it must let the reader through.
  const acting_as as(reader);
  if (!as.ok()) return not_a_document;
  return open_regular_file_at(AT_FDCWD, path.c_str(), opened);
}

int read_document(const char* directory, const char* name, padded_text* contents,
                  file_identity* identity) {
  file_descriptor opened(-1);
  const int status = documents_opened_elsewhere() ? open_elsewhere(name, &opened)
                                                  : open_document(directory, name, &opened);
  if (status != document_read) return status;
  return read_opened_file(opened.get(), contents, identity);
}
