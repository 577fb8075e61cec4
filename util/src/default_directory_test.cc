// Without VELMAR_IPC_DIR, or with it empty, the documents come from the
// default directory. This test program builds the fetches with the sample
// installation as that directory.
#include <gtest/gtest.h>
#include <jansson.h>
#include <stdlib.h>

#include "json_testing.h"
#include "velmarutils.h"

namespace {

TEST(DefaultDirectory, UnsetOrEmptyDirectoryFallsBackToTheDefault) {
  const struct {
    const char* label;
    const char* ipc_dir;  // null: unset
  } cases[] = {{"unset", nullptr}, {"empty", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.ipc_dir == nullptr)
      unsetenv("VELMAR_IPC_DIR");
    else
      setenv("VELMAR_IPC_DIR", c.ipc_dir, 1);
    const json_ref settings(ipc_files_get_settings());
    ASSERT_NE(settings, nullptr);
    EXPECT_STREQ(json_string_value(json_object_get(settings.get(), "siteName")), "Harbour Hotel");
  }
  unsetenv("VELMAR_IPC_DIR");
}

}  // namespace
