#include "directory_acl.h"

#include <sys/xattr.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "read_status.h"

namespace {

// The kernel's layout of system.posix_acl_access, little-endian whatever
// the machine: a version, then one entry after another.
constexpr std::uint32_t acl_version = 2;
constexpr std::uint16_t named_user = 0x02;
constexpr std::uint16_t named_group = 0x08;
constexpr std::uint16_t mask_entry = 0x10;
constexpr std::uint16_t may_write = 0x02;
constexpr size_t header_bytes = 4;
constexpr size_t entry_bytes = 8;

std::uint32_t little_endian(const unsigned char* bytes, size_t count) {
  std::uint32_t value = 0;
  for (size_t i = count; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

// The attribute of the directory itself: an O_PATH descriptor takes no
// fgetxattr, and its entry in /proc names that very directory.
ssize_t read_acl(int directory_fd, std::vector<unsigned char>& acl) {
  constexpr std::string_view fd_directory = "/proc/self/fd/";
  char path[fd_directory.size() + 12] = {};  // an int takes at most 11 characters
  std::memcpy(path, fd_directory.data(), fd_directory.size());
  const auto [end, error] =
      std::to_chars(path + fd_directory.size(), path + sizeof path - 1, directory_fd);
  if (error != std::errc()) return -1;
  for (;;) {
    const ssize_t size = getxattr(path, "system.posix_acl_access", nullptr, 0);
    if (size <= 0) return size;
    acl.resize(static_cast<size_t>(size));
    const ssize_t read = getxattr(path, "system.posix_acl_access", acl.data(), acl.size());
    // ERANGE: the ACL grew between the two calls.
    if (read >= 0 || errno != ERANGE) return read;
  }
}

}  // namespace

int acl_writers(int directory_fd, reading_identity* writers) {
  *writers = reading_identity();
  std::vector<unsigned char> acl;
  const ssize_t size = read_acl(directory_fd, acl);
  if (size < 0) {
    // A file system without ACLs, or a directory without one.
    if (errno == ENODATA || errno == EOPNOTSUPP) return document_read;
    return status_of_failure(errno);
  }
  const auto length = static_cast<size_t>(size);
  if (length < header_bytes || (length - header_bytes) % entry_bytes != 0 ||
      little_endian(acl.data(), 4) != acl_version)
    return length == 0 ? document_read : not_a_document;
  // Without a mask the named entries are unlimited; the kernel insists on
  // one wherever there are named entries, but nothing here relies on that.
  std::uint32_t mask = may_write;
  for (size_t at = header_bytes; at < length; at += entry_bytes)
    if (little_endian(&acl[at], 2) == mask_entry) mask = little_endian(&acl[at + 2], 2);
  for (size_t at = header_bytes; at < length; at += entry_bytes) {
    const std::uint32_t tag = little_endian(&acl[at], 2);
    const std::uint32_t permissions = little_endian(&acl[at + 2], 2) & mask;
    const std::uint32_t id = little_endian(&acl[at + 4], 4);
    if ((permissions & may_write) == 0) continue;
    if (tag == named_user) *writers = least_of(*writers, reading_identity::user(id));
    if (tag == named_group) *writers = least_of(*writers, reading_identity::group(id));
  }
  return document_read;
}
