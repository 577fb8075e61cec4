// An open file descriptor with one owner, closed when the owner goes.
#ifndef VELMARUTILS_FILE_DESCRIPTOR_H_
#define VELMARUTILS_FILE_DESCRIPTOR_H_

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

class file_descriptor {
 public:
  // Takes `fd`, which may be negative for none.
  explicit file_descriptor(int fd) : fd_(fd) {}
  file_descriptor(const file_descriptor&) = delete;
  file_descriptor& operator=(const file_descriptor&) = delete;
  file_descriptor(file_descriptor&&) = delete;
  file_descriptor& operator=(file_descriptor&&) = delete;
  ~file_descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  // Closes the descriptor held, if any, and takes `fd` instead.
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  // Hands the descriptor over to the caller; none is held afterwards.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// openat(2), retried where a signal interrupts it: a slow file system may
// be interrupted without anything being wrong with the file.
inline int open_retrying(int directory_fd, const char* path, int flags) {
  for (;;) {
    const int fd = openat(directory_fd, path, flags);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

#endif  // VELMARUTILS_FILE_DESCRIPTOR_H_
