#include "document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "file_descriptor.h"

namespace {

constexpr size_t least_growth = 65536;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

// Reads the whole file through one descriptor before parsing, so a writer that
// replaces the file by rename gives us the old or the new document, never a
// mix. One that rewrites it in place can leave us a torn text, which is then
// most likely no JSON and counts as missing.
bool read_located_file(int located, std::optional<uid_t> owner, padded_text* contents) {
  // Everything that decides is known before the file is opened, and before a
  // byte of memory is reserved for it.
  struct stat st {};
  if (located < 0 || fstat(located, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (owner.has_value() && st.st_uid != *owner) return false;
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > largest_document_bytes)
    return false;
  const file_descriptor fd(reopen_for_reading(located));
  struct stat opened {};
  if (fd.get() < 0 || fstat(fd.get(), &opened) != 0 || !same_file(st, opened)) return false;
  // One byte more than the file holds, so that the read which finds its end
  // needs no larger buffer; the bytes go straight where the parser reads them.
  // A file that grows while it is read stops counting once it passes the
  // largest size, as one that was that large to begin with.
  constexpr size_t most_held = largest_document_bytes + 1;
  *contents = padded_text();
  contents->reserve(static_cast<size_t>(st.st_size) + 1);
  for (;;) {
    const size_t held = contents->text().size();
    if (contents->room() == 0) {
      if (held >= most_held) return false;
      contents->reserve(std::min(held + std::max(held, least_growth), most_held));
    }
    const ssize_t n = read(fd.get(), contents->end(), contents->room());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents->grow(static_cast<size_t>(n));
  }
}

}  // namespace

bool read_regular_file(const char* path, padded_text* contents) {
  const file_descriptor located(open_retrying(AT_FDCWD, path, O_PATH | O_CLOEXEC));
  return read_located_file(located.get(), std::nullopt, contents);
}

bool read_regular_file_at(int directory_fd, const char* name, std::optional<uid_t> owner,
                          padded_text* contents) {
  const file_descriptor located(open_retrying(directory_fd, name, O_PATH | O_CLOEXEC));
  return read_located_file(located.get(), owner, contents);
}
