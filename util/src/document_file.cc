#include "document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "read_status.h"

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool too_large(const struct stat& st) {
  return st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > largest_document_bytes;
}

// Opens for reading the file that `located`, an O_PATH descriptor, stands
// for. Its entry in /proc names that very file, whatever has become of the
// path since, so nothing else can be opened in its place. Without /proc
// mounted there is no such way, and the file counts as missing: any open by
// path could meet a FIFO or a device swapped in after the check.
int reopen_for_reading(int located) {
  constexpr std::string_view fd_directory = "/proc/self/fd/";
  char path[fd_directory.size() + 12] = {};  // an int takes at most 11 characters
  std::memcpy(path, fd_directory.data(), fd_directory.size());
  const auto [end, error] =
      std::to_chars(path + fd_directory.size(), path + sizeof path - 1, located);
  if (error != std::errc()) return -1;
  // O_NONBLOCK: a lease the owner holds on its own file would otherwise keep
  // the open waiting until the kernel breaks it.
  return open_retrying(AT_FDCWD, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// Whether the file open at `fd`, `size` bytes long, has a hole anywhere
// before its end: it would read as NUL bytes, which no JSON text holds, and
// costs its writer nothing however long it is. A file system that cannot
// tell says so, and the size limit alone bounds the read.
bool holds_hole(int fd, off_t size) {
  if (size == 0) return false;
  const off_t hole = lseek(fd, 0, SEEK_HOLE);
  if (hole < 0) return false;
  return hole < size || lseek(fd, 0, SEEK_SET) != 0;
}

}  // namespace

int open_regular_file_at(int directory_fd, const char* name, file_descriptor* opened) {
  struct stat st = {};
  {
    const file_descriptor located(open_retrying(directory_fd, name, O_PATH | O_CLOEXEC));
    if (located.get() < 0 || fstat(located.get(), &st) != 0) return status_of_failure(errno);
    // Everything that decides is known before the file is opened.
    if (!S_ISREG(st.st_mode) || too_large(st)) return not_a_document;
    opened->reset(reopen_for_reading(located.get()));
  }
  struct stat reopened = {};
  if (opened->get() < 0 || fstat(opened->get(), &reopened) != 0) return status_of_failure(errno);
  return same_file(st, reopened) ? document_read : not_a_document;
}

// Reads the whole file through one descriptor before parsing, so a writer that
// replaces the file by rename gives us the old or the new document, never a
// mix. One that rewrites it in place can leave us a torn text, which is then
// most likely no JSON and counts as missing.
int read_opened_file(int fd, padded_text* contents, file_identity* identity) {
  struct stat st = {};
  if (fstat(fd, &st) != 0) return status_of_failure(errno);
  if (identity != nullptr) *identity = file_identity::of(st);
  if (!S_ISREG(st.st_mode) || too_large(st) || holds_hole(fd, st.st_size)) return not_a_document;
  // One byte more than the file holds: a read that fills it finds a file
  // grown since, and no more memory than its size was ever reserved. The
  // bytes go straight where the parser reads them.
  const auto size = static_cast<size_t>(st.st_size);
  // Whatever it held goes before the room for this text is taken.
  *contents = padded_text();
  *contents = padded_text::with_room(size + 1);
  while (contents->room() != 0) {
    const ssize_t n = read(fd, contents->end(), contents->room());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return status_of_failure(errno);
    }
    contents->grow(static_cast<size_t>(n));
  }
  return contents->text().size() == size ? document_read : not_a_document;
}

int read_regular_file(const char* path, padded_text* contents) {
  file_descriptor opened(-1);
  const int status = open_regular_file_at(AT_FDCWD, path, &opened);
  return status == document_read ? read_opened_file(opened.get(), contents) : status;
}
