// The four document fetches: each reads its file anew, so no two callers
// ever share a document.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "c_boundary.h"
#include "velmarutils.h"

#ifndef VELMAR_DEFAULT_IPC_DIR
#define VELMAR_DEFAULT_IPC_DIR "/run/velmar"
#endif

namespace {

std::string document_path(const char* file_name) {
  const char* dir = std::getenv("VELMAR_IPC_DIR");
  if (dir == nullptr || *dir == '\0') dir = VELMAR_DEFAULT_IPC_DIR;
  std::string path(dir);
  path += '/';
  path += file_name;
  return path;
}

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

// Reads the whole file through one descriptor before parsing, so a writer that
// replaces the file by rename gives us the old or the new document, never a
// mix. One that rewrites it in place can leave us a torn text, which is then
// most likely no JSON and counts as missing. Anything but a regular file (a
// directory, a FIFO that would block) counts as missing.
bool read_regular_file(const std::string& path, std::string* contents) {
  file_descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  contents->clear();
  contents->reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents->append(buffer, static_cast<size_t>(n));
  }
}

json_t* load_document(const char* file_name) {
  return without_exceptions(
      [file_name]() -> json_t* {
        std::string contents;
        if (!read_regular_file(document_path(file_name), &contents)) return nullptr;
        json_error_t error;
        return json_loadb(contents.data(), contents.size(), JSON_DECODE_ANY, &error);
      },
      static_cast<json_t*>(nullptr));
}

}  // namespace

extern "C" {

json_t* ipc_files_get_settings(void) { return load_document("settings.json"); }
json_t* ipc_files_get_configuration(void) { return load_document("configuration.json"); }
json_t* ipc_files_get_status(void) { return load_document("status.json"); }
json_t* ipc_files_get_data_store(void) { return load_document("data-store.json"); }

}  // extern "C"
