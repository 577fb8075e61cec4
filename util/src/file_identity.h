// Which file a document's text was read from, and whether it was changed
// since: told apart through the descriptor the text was read through.
#ifndef VELMARUTILS_FILE_IDENTITY_H_
#define VELMARUTILS_FILE_IDENTITY_H_

#include <sys/stat.h>

#include <cstdint>

struct file_identity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  // A write changes the modification time; a change of owner, mode or
  // links, and a write whose writer set the modification time back, the
  // change time.
  int64_t modified_seconds = 0;
  int64_t modified_nanoseconds = 0;
  int64_t changed_seconds = 0;
  int64_t changed_nanoseconds = 0;

  static file_identity of(const struct stat& st) {
    return {st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  }
  bool operator==(const file_identity&) const = default;
};

#endif  // VELMARUTILS_FILE_IDENTITY_H_
