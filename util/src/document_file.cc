#include "document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

class file_descriptor {
 public:
  explicit file_descriptor(int fd) : fd_(fd) {}
  file_descriptor(const file_descriptor&) = delete;
  file_descriptor& operator=(const file_descriptor&) = delete;
  file_descriptor(file_descriptor&&) = delete;
  file_descriptor& operator=(file_descriptor&&) = delete;
  ~file_descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

constexpr size_t least_growth = 65536;

}  // namespace

// Reads the whole file through one descriptor before parsing, so a writer that
// replaces the file by rename gives us the old or the new document, never a
// mix. One that rewrites it in place can leave us a torn text, which is then
// most likely no JSON and counts as missing. Anything but a regular file (a
// directory, a FIFO that would block) counts as missing.
bool read_regular_file(const char* path, padded_text* contents) {
  const file_descriptor fd(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // One byte more than the file holds, so that the read which finds its end
  // needs no larger buffer; the bytes go straight where the parser reads them.
  *contents = padded_text();
  contents->reserve(static_cast<size_t>(st.st_size) + 1);
  for (;;) {
    if (contents->room() == 0)
      contents->reserve(contents->text().size() + std::max(contents->text().size(), least_growth));
    const ssize_t n = read(fd.get(), contents->end(), contents->room());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents->grow(static_cast<size_t>(n));
  }
}
