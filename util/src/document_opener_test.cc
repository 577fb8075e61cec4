// The opener's protocol over a socketpair, with the opener on a thread of
// the test: the four names are served, nothing else is, and an opener that
// is gone is told as such rather than as a missing document.
#include "document_opener.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <thread>

#include "document_directory.h"
#include "padded_text.h"
#include "read_status.h"

#ifndef VELMAR_TEST_DATA
#error "VELMAR_TEST_DATA must name the sample installation"
#endif

namespace {

const char* sample_directory() { return VELMAR_TEST_DATA; }

class opener_on_a_thread {
 public:
  opener_on_a_thread() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends_.data()), 0);
    server_ =
        std::thread([this] { served_ = serve_document_openings(ends_[1], sample_directory); });
  }
  opener_on_a_thread(const opener_on_a_thread&) = delete;
  opener_on_a_thread& operator=(const opener_on_a_thread&) = delete;
  opener_on_a_thread(opener_on_a_thread&&) = delete;
  opener_on_a_thread& operator=(opener_on_a_thread&&) = delete;
  ~opener_on_a_thread() {
    open_documents_through(-1);
    close_client();
    if (server_.joinable()) server_.join();
    (void)close(ends_[1]);
  }
  int client() const { return ends_[0]; }
  void close_client() {
    if (ends_[0] >= 0) (void)close(ends_[0]);
    ends_[0] = -1;
  }
  // Ends the opener as a lost one would: its end closed under the client.
  void lose() {
    (void)shutdown(ends_[1], SHUT_RDWR);
    server_.join();
  }
  // Closes the client's end, as a report that ends does; what the opener
  // returned then.
  int finish() {
    close_client();
    server_.join();
    return served_;
  }

 private:
  std::array<int, 2> ends_{-1, -1};
  std::thread server_;
  int served_ = -2;
};

// One raw request, and the status and descriptor count of its answer.
std::pair<int, int> ask_raw(int socket, const void* request, size_t size) {
  if (send(socket, request, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) return {-100, 0};
  std::int32_t status = -100;
  iovec part{&status, sizeof status};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  if (recvmsg(socket, &message, MSG_CMSG_CLOEXEC) != sizeof status) return {-100, 0};
  int descriptors = 0;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    (void)close(fd);
    ++descriptors;
  }
  return {status, descriptors};
}

TEST(DocumentOpener, ServesEachOfTheFourNamesAsTheFileItself) {
  opener_on_a_thread opener;
  open_documents_through(opener.client());
  for (const char* name :
       {"settings.json", "configuration.json", "status.json", "data-store.json"}) {
    file_descriptor opened(-1);
    ASSERT_EQ(open_elsewhere(name, &opened), document_read) << name;
    struct stat handed = {};
    struct stat there = {};
    ASSERT_EQ(fstat(opened.get(), &handed), 0);
    ASSERT_EQ(stat((std::string(sample_directory()) + "/" + name).c_str(), &there), 0);
    EXPECT_TRUE(handed.st_dev == there.st_dev && handed.st_ino == there.st_ino) << name;
  }
  // read_document takes the same way once documents are opened elsewhere.
  padded_text contents;
  EXPECT_EQ(read_document("/nonexistent", "settings.json", &contents), document_read);
  EXPECT_FALSE(contents.text().empty());
}

TEST(DocumentOpener, AnswersAnythingElseWithNoDocument) {
  opener_on_a_thread opener;
  open_documents_through(opener.client());
  file_descriptor opened(-1);
  EXPECT_EQ(open_elsewhere("../../../etc/passwd", &opened), not_a_document);
  EXPECT_EQ(open_elsewhere("settings.json/", &opened), not_a_document);
  // What a taken-over report could send the opener itself.
  const struct {
    const char* label;
    std::array<unsigned char, 3> bytes;
    size_t size;
  } requests[] = {
      {"a fifth number", {4, 0, 0}, 1},
      {"the largest number", {255, 0, 0}, 1},
      {"a known number with more after it", {0, 0, 0}, 2},
      {"a long message", {0, 1, 2}, 3},
  };
  for (const auto& request : requests) {
    const auto [status, descriptors] = ask_raw(opener.client(), request.bytes.data(), request.size);
    EXPECT_EQ(status, not_a_document) << request.label;
    EXPECT_EQ(descriptors, 0) << request.label;
  }
  const unsigned char settings = 0;
  EXPECT_EQ(ask_raw(opener.client(), &settings, 1), std::make_pair(document_read, 1));
}

TEST(DocumentOpener, AGoneOpenerIsToldAndNoMissingDocument) {
  opener_on_a_thread opener;
  open_documents_through(opener.client());
  opener.lose();
  file_descriptor opened(-1);
  EXPECT_EQ(open_elsewhere("settings.json", &opened), opener_lost);
  EXPECT_EQ(opened.get(), -1);
}

TEST(DocumentOpener, EndsWhenTheReportsEndCloses) {
  opener_on_a_thread opener;
  EXPECT_EQ(opener.finish(), 0);
}

}  // namespace
