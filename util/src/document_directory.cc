#include "document_directory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

#include "document_file.h"
#include "file_descriptor.h"

bool read_document(const char* directory, const char* name, padded_text* contents) {
  // Held open, so that the name is looked up in the very directory whose
  // owner was read, whatever is renamed in its path meanwhile.
  const file_descriptor dir(open_retrying(AT_FDCWD, directory, O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (dir.get() < 0 || fstat(dir.get(), &st) != 0) return false;
  // The report runs as root, and the directory belongs to the server's user:
  // a link there to a file that user cannot read must not have root print it.
  const std::optional<uid_t> owner =
      st.st_uid == 0 ? std::nullopt : std::optional<uid_t>(st.st_uid);
  return read_regular_file_at(dir.get(), name, owner, contents);
}
