// Whatever fails inside the library, a C caller sees null or 0, never an
// exception: here every C++ allocation can be made to throw, as it does
// where the caller installs no handler of its own.
#include <gtest/gtest.h>
#include <jansson.h>
#include <stdlib.h>

#include <cstdlib>
#include <new>

#include "json_testing.h"
#include "velmarutils.h"

namespace {
bool refuse_allocations = false;
}  // namespace

// Replaces the global allocation for the whole test program, the library
// included: the dynamic linker binds its operator new to this one.
void* operator new(std::size_t size) {
  if (!refuse_allocations) {
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;  // NOLINT
  }
  throw std::bad_alloc();
}
// The parser allocates with the non-throwing forms, which must then come
// from the same heap as the delete below that releases them.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return refuse_allocations ? nullptr : std::malloc(size != 0 ? size : 1);  // NOLINT
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept { std::free(block); }                 // NOLINT
void operator delete(void* block, std::size_t) noexcept { std::free(block); }    // NOLINT
void operator delete[](void* block) noexcept { std::free(block); }               // NOLINT
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }  // NOLINT

namespace {

TEST(CBoundary, AFailedAllocationGivesNullOrZero) {
  // jansson allocates with malloc, so only the library's own work can fail.
  const json_ref configuration(json_loads(R"({"internal": {
        "sourceSelections": [{"id": "sel", "source": {"id": "s1"}}],
        "schedulableSourceSelections": [{"sourceSelection": {"id": "sel"}}]}})",
                                          0, nullptr));
  ASSERT_NE(configuration, nullptr);
  // A selected source: deciding it takes memory of its own.
  ASSERT_EQ(util_conf_source_is_schedulable(configuration.get(), "s1"), 1);
  setenv("VELMAR_IPC_DIR", VELMAR_TEST_DATA, 1);
  json_ref settings(ipc_files_get_settings());
  ASSERT_NE(settings, nullptr);

  refuse_allocations = true;
  settings.reset(ipc_files_get_settings());
  const int schedulable = util_conf_source_is_schedulable(configuration.get(), "s1");
  refuse_allocations = false;
  unsetenv("VELMAR_IPC_DIR");

  EXPECT_EQ(settings, nullptr);
  EXPECT_EQ(schedulable, 0);
}

}  // namespace
