// Who can change what a path leads to, on directories of the test's own
// that differ in their modes alone, so that any user can run it.
#include "path_writers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "read_status.h"

namespace {

TEST(PathWriters, EveryDirectoryOnTheWayCountsLinksResolvedAsTheKernelDoes) {
  std::string pattern = std::filesystem::temp_directory_path() / "path_writers.XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  // What the scratch directory's own path gives: its owner, the test's user.
  const reading_identity mine = reading_identity::user(geteuid());
  const reading_identity my_group = least_of(mine, reading_identity::group(getegid()));
  for (const auto& [name, mode] : {std::pair{"closed", 0755}, std::pair{"open", 0777},
                                   std::pair{"sticky", 01777}, std::pair{"group", 0775}}) {
    std::filesystem::create_directory(dir / name);
    ASSERT_EQ(chmod((dir / name).c_str(), static_cast<mode_t>(mode)), 0);
    std::ofstream(dir / name / "f") << "{}";
  }
  std::filesystem::create_directory(dir / "open" / "sub");
  std::filesystem::create_symlink("../open", dir / "closed" / "up");
  std::filesystem::create_symlink(dir / "open" / "sub", dir / "to-sub");
  std::filesystem::create_symlink("loop", dir / "loop");

  const struct {
    const char* path = nullptr;  // under the scratch directory
    int status = document_read;
    reading_identity writers;
  } cases[] = {
      {"closed/f", document_read, mine},
      {"open/f", document_read, reading_identity::anyone()},
      // A relative link resolves where it stands.
      {"closed/up/f", document_read, reading_identity::anyone()},
      // ".." after a link is the parent of where the link led.
      {"to-sub/../../closed/f", document_read, reading_identity::anyone()},
      {"closed/./f", document_read, mine},
      // Only the entry's owner and the directory's can change it there.
      {"sticky/f", document_read, mine},
      {"group/f", document_read, my_group},
      {"closed/nothing", not_a_document, {}},
      {"closed/f/f", not_a_document, {}},
      {"loop", not_a_document, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    reading_identity writers;
    EXPECT_EQ(path_writers((dir / c.path).string(), &writers), c.status);
    if (c.status == document_read) {
      EXPECT_EQ(writers.who, c.writers.who);
      EXPECT_EQ(writers.id, c.writers.id);
    }
  }
  // A relative path counts the working directory's path too.
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir / "open");
  reading_identity writers;
  EXPECT_EQ(path_writers("f", &writers), document_read);
  EXPECT_EQ(writers.who, reading_identity::kind::anyone);
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
}

}  // namespace
