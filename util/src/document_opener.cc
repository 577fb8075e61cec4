#include "document_opener.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>

#include "document_directory.h"
#include "read_status.h"

namespace {

// A request names a document by its place here, never by a path: the other
// process can have nothing else opened, wherever it is taken over.
constexpr std::array<const char*, 4> document_names = {"settings.json", "configuration.json",
                                                       "status.json", "data-store.json"};

std::atomic<int> opener_socket{-1};
// One round trip at a time: an answer belongs to the request before it.
std::mutex round_trip;

struct reply {
  std::int32_t status;
};

// Room for the one descriptor a reply carries.
using descriptor_room = std::array<char, CMSG_SPACE(sizeof(int))>;

// A message of the one part `part`, with `room` for a descriptor where given.
msghdr message_of(iovec* part, descriptor_room* room = nullptr) {
  msghdr message{};
  message.msg_iov = part;
  message.msg_iovlen = 1;
  if (room != nullptr) {
    message.msg_control = room->data();
    message.msg_controllen = room->size();
  }
  return message;
}

int send_reply(int socket, int status, int fd) {
  reply answer{status};
  iovec part{&answer, sizeof answer};
  alignas(cmsghdr) descriptor_room room{};
  msghdr message = message_of(&part, fd >= 0 ? &room : nullptr);
  if (fd >= 0) {
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
  }
  for (;;) {
    if (sendmsg(socket, &message, MSG_NOSIGNAL) >= 0) return 0;
    if (errno != EINTR) return -1;
  }
}

bool gone(int error) { return error == EPIPE || error == ECONNRESET || error == ENOTCONN; }

}  // namespace

int serve_document_openings(int socket, const char* (*directory)()) {
  for (;;) {
    // No room for descriptors: any the other end sends are closed by the
    // kernel, unseen.
    std::array<unsigned char, 2> request{};
    iovec part{request.data(), request.size()};
    msghdr message = message_of(&part);
    const ssize_t length = recvmsg(socket, &message, 0);
    if (length == 0) return 0;
    if (length < 0) {
      if (errno == EINTR) continue;
      return gone(errno) ? 0 : -1;
    }
    file_descriptor opened(-1);
    int status = not_a_document;
    if (length == 1 && request[0] < document_names.size())
      status = open_document(directory(), document_names.at(request[0]), &opened);
    if (send_reply(socket, status, status == document_read ? opened.get() : -1) != 0)
      return gone(errno) ? 0 : -1;
  }
}

void open_documents_through(int socket) { opener_socket.store(socket); }

bool documents_opened_elsewhere() { return opener_socket.load() >= 0; }

int open_elsewhere(const char* name, file_descriptor* opened) {
  const std::string_view wanted(name);
  const auto* known =
      std::find_if(document_names.begin(), document_names.end(),
                   [wanted](const char* known_name) { return wanted == known_name; });
  if (known == document_names.end()) return not_a_document;
  const std::lock_guard<std::mutex> one_at_a_time(round_trip);
  const int socket = opener_socket.load();
  const auto number = static_cast<unsigned char>(std::distance(document_names.begin(), known));
  unsigned char request = number;
  iovec request_part{&request, 1};
  const msghdr request_message = message_of(&request_part);
  for (;;) {
    if (sendmsg(socket, &request_message, MSG_NOSIGNAL) == 1) break;
    if (errno == EINTR) continue;
    return gone(errno) ? opener_lost : status_of_failure(errno);
  }
  reply answer{not_a_document};
  iovec part{&answer, sizeof answer};
  alignas(cmsghdr) descriptor_room room{};
  msghdr message = message_of(&part, &room);
  ssize_t length = 0;
  for (;;) {
    length = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (length >= 0 || errno != EINTR) break;
  }
  if (length == 0) return opener_lost;
  if (length < 0) return gone(errno) ? opener_lost : status_of_failure(errno);
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
        header->cmsg_len == CMSG_LEN(sizeof(int))) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
      opened->reset(fd);
    }
  }
  if (static_cast<size_t>(length) != sizeof answer) return opener_lost;
  if (answer.status != document_read) {
    opened->reset(-1);
    return answer.status;
  }
  // The kernel drops a descriptor that this process has no room for.
  if (opened->get() < 0)
    return (message.msg_flags & MSG_CTRUNC) != 0 ? status_of_failure(EMFILE) : opener_lost;
  return document_read;
}
