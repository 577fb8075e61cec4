#include "path_writers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string_view>
#include <utility>

#include "directory_acl.h"
#include "file_descriptor.h"
#include "read_status.h"

namespace {

// As many links as the kernel follows in one path.
constexpr int most_links = 40;

// Who can make `name` in the directory `directory` lead elsewhere, where
// it now leads to `entry`.
reading_identity entry_writers(const struct stat& directory, const struct stat& entry) {
  // The owner can always give itself the right to write.
  reading_identity writers = reading_identity::user(directory.st_uid);
  if ((directory.st_mode & S_ISVTX) != 0)
    return least_of(writers, reading_identity::user(entry.st_uid));
  if ((directory.st_mode & S_IWGRP) != 0)
    writers = least_of(writers, reading_identity::group(directory.st_gid));
  if ((directory.st_mode & S_IWOTH) != 0) writers = reading_identity::anyone();
  return writers;
}

// The first component of `rest` and what follows it, slashes dropped.
std::pair<std::string_view, std::string_view> split_first(std::string_view rest) {
  const size_t start = rest.find_first_not_of('/');
  if (start == std::string_view::npos) return {};
  rest.remove_prefix(start);
  const size_t end = rest.find('/');
  if (end == std::string_view::npos) return {rest, {}};
  return {rest.substr(0, end), rest.substr(end)};
}

bool has_more(std::string_view rest) {
  return rest.find_first_not_of('/') != std::string_view::npos;
}

int open_root(file_descriptor* directory, struct stat* st) {
  directory->reset(open_retrying(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (directory->get() < 0 || fstat(directory->get(), st) != 0) return status_of_failure(errno);
  return document_read;
}

}  // namespace

int path_writers(const std::string& path, reading_identity* writers) {
  std::string rest = path;
  if (!rest.starts_with('/')) {
    char cwd[PATH_MAX] = {};
    if (getcwd(cwd, sizeof cwd) == nullptr) return status_of_failure(errno);
    rest = std::string(cwd) + "/" + rest;
  }
  file_descriptor directory(-1);
  struct stat directory_st = {};
  int status = open_root(&directory, &directory_st);
  if (status != document_read) return status;
  *writers = reading_identity();
  int links = 0;
  // Each step looks up one component where the one before led; a link puts
  // its target in front of what is left.
  for (;;) {
    const auto [name, after] = split_first(rest);
    if (name.empty()) return document_read;
    const std::string component(name);
    file_descriptor entry(
        open_retrying(directory.get(), component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat entry_st = {};
    if (entry.get() < 0 || fstat(entry.get(), &entry_st) != 0) return status_of_failure(errno);
    *writers = least_of(*writers, entry_writers(directory_st, entry_st));
    // In a sticky directory an entry is its owner's and the directory's
    // alone, whoever else may write there.
    if ((directory_st.st_mode & S_ISVTX) == 0) {
      reading_identity listed;
      status = acl_writers(directory.get(), &listed);
      if (status != document_read) return status;
      *writers = least_of(*writers, listed);
    }
    if (S_ISLNK(entry_st.st_mode)) {
      *writers = least_of(*writers, reading_identity::user(entry_st.st_uid));
      if (++links > most_links) return not_a_document;
      char target[PATH_MAX];
      const ssize_t length = readlinkat(entry.get(), "", target, sizeof target);
      if (length <= 0 || static_cast<size_t>(length) >= sizeof target)
        return length < 0 ? status_of_failure(errno) : not_a_document;
      std::string next(target, static_cast<size_t>(length));
      next.append("/").append(after);
      rest = std::move(next);
      if (rest.starts_with('/')) {
        status = open_root(&directory, &directory_st);
        if (status != document_read) return status;
      }
      continue;
    }
    if (!has_more(after)) return document_read;
    if (!S_ISDIR(entry_st.st_mode)) return not_a_document;
    rest = std::string(after);
    directory.reset(entry.release());
    directory_st = entry_st;
  }
}
