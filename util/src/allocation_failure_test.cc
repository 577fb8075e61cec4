// The library on its own when memory runs out, for a caller without a fatal
// allocator: every allocation of a call fails in turn, and each call must give
// nothing or the whole result, and keep no block once its result is released
// and the library has let go of the tree it keeps for the next fetch.
#include <gtest/gtest.h>
#include <jansson.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "allocation_counter.h"
#include "json_testing.h"
#include "velmarutils.h"

namespace {

class AllocationFailure : public testing::Test {
 protected:
  static void SetUpTestSuite() { count_jansson_allocations(); }
  void TearDown() override { unsetenv("VELMAR_IPC_DIR"); }

  // The library keeps the tree a fetch built for the next fetch of its file;
  // that document missing makes it let the tree go.
  static void let_kept_tree_go(json_t* (*fetch)(), const char* dir) {
    setenv("VELMAR_IPC_DIR", "/nonexistent", 1);
    EXPECT_EQ(fetch(), nullptr);
    setenv("VELMAR_IPC_DIR", dir, 1);
  }

  // Fails `fetch`'s allocations one by one, from the first, until it makes
  // fewer than the one that would fail. Where the fast path takes the
  // document, only the reading of the file may give null: a failure in the
  // parser leaves the text to jansson, one while the tree is built reads the
  // file again for it.
  static void expect_null_or_whole(json_t* (*fetch)(), const char* dir, const char* what,
                                   bool fast) {
    SCOPED_TRACE(what);
    const json_ref unfailed(fetch());
    ASSERT_NE(unfailed, nullptr);
    const std::optional<std::string> whole = tree_text(unfailed.get(), 0);
    size_t nulls = 0;
    size_t last_null = 0;
    size_t first_recovered = 0;  // the first failure that still gave the document
    for (size_t n = 1;; ++n) {
      start_counting(n);
      json_t* document = fetch();
      const size_t made = allocations_made();
      pause_counting();
      const std::optional<std::string> text = tree_text(document, 0);
      resume_counting();
      json_decref(document);
      fail_from_now(0);
      let_kept_tree_go(fetch, dir);
      const long held = blocks_held();
      pause_counting();
      EXPECT_EQ(held, 0) << "allocation " << n << " of " << made << " failed";
      if (document == nullptr) {
        ++nulls;
        last_null = n;
        ASSERT_GE(made, n) << "no allocation failed, yet no document";
      } else {
        if (first_recovered == 0 && made >= n) first_recovered = n;
        EXPECT_EQ(text, whole) << "allocation " << n << " of " << made << " failed";
      }
      // One failing allocation shows the fault; the rest would repeat it.
      if (made < n || HasFailure()) break;
    }
    // Without a single null the failures never reached the fetch.
    EXPECT_GT(nulls, 0u);
    if (fast) {
      EXPECT_LT(last_null, first_recovered) << "null after a failure it recovered from";
    }
  }

  static void expect_every_fetch_null_or_whole(const char* dir, bool fast) {
    setenv("VELMAR_IPC_DIR", dir, 1);
    for (const auto& f : document_fetches) expect_null_or_whole(f.fetch, dir, f.file_name, fast);
  }
};

TEST_F(AllocationFailure, FetchesOfTheSampleInstallation) {
  expect_every_fetch_null_or_whole(VELMAR_TEST_DATA, true);
}

// Nesting deeper than the fast parser goes leaves each document to json_loadb.
TEST_F(AllocationFailure, FetchesThatJsonLoadbDecides) {
  char pattern[] = "/tmp/allocation_failure_test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string deep = std::string(1030, '[') + "1" + std::string(1030, ']');
  for (const auto& f : document_fetches) {
    std::ofstream(dir / f.file_name)
        << R"({"file": ")" << f.file_name << R"(", "values": [1, 2.5, "x", null, true], "deep": )"
        << deep << "}";
  }
  expect_every_fetch_null_or_whole(pattern, false);
  std::filesystem::remove_all(dir);
}

// The look-ups build their index on the first call for a document and keep
// it until the next fetch, which lets it go with its reference on the
// document. So each failure falls on a fresh document, and the blocks are
// counted once that next fetch is over. An index that cannot be built leaves
// the answer to the scan, which gives the same.
TEST_F(AllocationFailure, LookUpsGiveTheirAnswerOrNotFound) {
  setenv("VELMAR_IPC_DIR", VELMAR_TEST_DATA, 1);
  // A schedulable source: deciding that takes memory of its own.
  const char* source_id = "a1f0c3d2-5b6e-4f70-8a91-b2c3d4e5f601";
  // What a first fetch makes once, for every later one, is not the sweep's.
  json_decref(ipc_files_get_configuration());
  json_decref(ipc_files_get_status());
  size_t failed = 0;
  for (size_t n = 1;; ++n) {
    start_counting(0);  // from here the document's blocks count as held
    json_t* const conf = ipc_files_get_configuration();
    ASSERT_NE(conf, nullptr);
    const json_t* source = nullptr;
    size_t i = 0;
    json_t* element = nullptr;
    json_array_foreach(json_object_get(json_object_get(conf, "public"), "sources"), i, element) {
      const char* id = json_string_value(json_object_get(element, "id"));
      if (source == nullptr && id != nullptr && std::string(id) == source_id) source = element;
    }
    ASSERT_NE(source, nullptr);
    fail_from_now(n);
    const int schedulable = util_conf_source_is_schedulable(conf, source_id);
    json_t* const found = util_conf_find_resource(conf, "sources", "id", source_id);
    const size_t made = allocations_made();
    fail_from_now(0);
    json_decref(conf);
    json_decref(ipc_files_get_status());  // the next fetch lets the index go
    const long held = blocks_held();
    pause_counting();
    EXPECT_EQ(held, 0) << "allocation " << n << " failed";
    EXPECT_EQ(found, source) << "allocation " << n << " failed";
    EXPECT_EQ(schedulable, 1) << "allocation " << n << " failed";
    if (made < n || HasFailure()) break;
    ++failed;
  }
  // Without a single failure the sweep never reached the index.
  EXPECT_GT(failed, 0u);
}

}  // namespace
