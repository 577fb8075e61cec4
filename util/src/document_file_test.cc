// The reading of a document's file, built with a limit of 64 KiB
// (VELMAR_LARGEST_DOCUMENT_BYTES), so that the limit itself can be tried.
#include "document_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "read_status.h"

namespace {

static_assert(largest_document_bytes == 65536, "the test build's limit");

class DocumentFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "document_file.XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const char* name) const { return dir_ / name; }

  int read(const std::string& path) {
    contents_ = padded_text();
    return read_regular_file(path.c_str(), &contents_);
  }

  std::filesystem::path dir_;
  padded_text contents_;
};

TEST_F(DocumentFile, TheLargestSizeIsReadAndOneByteMoreIsNot) {
  for (const size_t size : {largest_document_bytes, largest_document_bytes + 1}) {
    const std::string bytes(size, ' ');
    std::ofstream(path("file"), std::ios::binary | std::ios::trunc) << bytes;
    const bool within = size <= largest_document_bytes;
    EXPECT_EQ(read(path("file")), within ? document_read : not_a_document) << size;
    if (within) {
      EXPECT_EQ(contents_.text().size(), size);
    }
  }
}

// A hole reads as NUL bytes, which no JSON text holds, and costs its writer
// nothing: wherever it lies, the file is no document.
TEST_F(DocumentFile, AFileWithAHoleIsNoDocument) {
  const struct {
    const char* label;
    off_t data_at;  // where one byte of data stands; -1 for none
    off_t size;
  } holes[] = {
      {"all hole", -1, 60000},
      {"a hole after the first byte", 0, 60000},
      {"a hole before the last byte", 59999, 60000},
  };
  for (const auto& h : holes) {
    SCOPED_TRACE(h.label);
    const int fd = open(path(h.label).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    if (h.data_at >= 0) {
      ASSERT_EQ(pwrite(fd, "{", 1, h.data_at), 1);
    }
    ASSERT_EQ(ftruncate(fd, h.size), 0);
    close(fd);
    const int check = open(path(h.label).c_str(), O_RDONLY | O_CLOEXEC);
    const off_t hole = lseek(check, 0, SEEK_HOLE);
    close(check);
    if (hole < 0 || hole >= h.size) GTEST_SKIP() << "the file system does not tell holes apart";
    EXPECT_EQ(read(path(h.label)), not_a_document);
  }
  std::ofstream(path("whole"), std::ios::binary) << std::string(60000, ' ');
  EXPECT_EQ(read(path("whole")), document_read) << "the same size without a hole";
}

}  // namespace
