/*
 * Loads one JSON file in two steps, first the whole text into memory and then a parse of that
 * text, and hands the tree to the caller. Each failure on the way ends the program through one
 * function that names the path, so a returned document is never null.
 */
#include "floor_documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

[[noreturn]] void fail(const std::string& path, const char* why) {
  (void)std::fprintf(stderr, "bench_floor: %s: %s\n", path.c_str(), why);
  std::exit(1);
}

// One reservation of the file's size and 64 KiB reads, like our library, so
// that the floor pays for reading what the report pays.
std::string read_whole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(path, std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0) fail(path, std::strerror(errno));
  std::string contents;
  // Only a reservation: the loop below reads to the end of the file, so a size that has changed
  // since still gives the bytes that are there.
  contents.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(path, std::strerror(errno));
    }
    contents.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return contents;
}

}  // namespace

json_owner read_document(const std::string& dir, const char* file_name) {
  const std::string path = dir + "/" + file_name;
  const std::string contents = read_whole(path);
  json_error_t error;
  json_owner document(json_loadb(contents.data(), contents.size(), JSON_DECODE_ANY, &error));
  if (!document) fail(path, error.text);
  return document;
}
