#include "velmarutils.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "json_testing.h"

namespace {

json_ref parse(const char* text) {
  return json_ref(json_loads(text, JSON_DECODE_ANY | JSON_ALLOW_NUL, nullptr));
}

// Points the library at a scratch directory for the length of a test.
class IpcDirectory : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velmarutils_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("VELMAR_IPC_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELMAR_IPC_DIR");
    std::filesystem::remove_all(dir_);
  }

 public:
  void write(const char* name, const std::string& contents) {
    std::ofstream(dir_ / name, std::ios::binary) << contents;
  }
  std::string read_file(const char* name) const {
    std::ifstream file(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir_;
};

TEST_F(IpcDirectory, EachFetchReadsItsOwnFile) {
  for (const auto& f : document_fetches)
    write(f.file_name, std::string(R"({"which": ")") + f.file_name + R"("})");
  for (const auto& f : document_fetches) {
    json_ref document(f.fetch());
    ASSERT_NE(document, nullptr) << f.file_name;
    EXPECT_STREQ(json_string_value(json_object_get(document.get(), "which")), f.file_name);
  }
}

TEST_F(IpcDirectory, EveryFetchIsAnIndependentDocument) {
  write("configuration.json", R"({"internal": {"a": 1}})");
  json_ref first(ipc_files_get_configuration());
  ASSERT_NE(first, nullptr);
  json_object_del(first.get(), "internal");
  json_ref second(ipc_files_get_configuration());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(json_object_get(second.get(), "internal"), nullptr);
}

TEST_F(IpcDirectory, FileContentsDecideTheResult) {
  const struct {
    const char* contents;  // null: no file at all
    const char* expected;  // compact JSON of the fetched document, null: no document
  } cases[] = {
      {nullptr, nullptr},
      {"", nullptr},
      {"{\"a\": 1", nullptr},
      {"not json", nullptr},
      {"{\"a\": 1} trailing", nullptr},
      {"{\"a\": \"\xff\"}", nullptr},
      {"[1, 2]", "[1,2]"},
      {"\"text\"", "\"text\""},
      {"17", "17"},
      {"null", "null"},
      {" {\"a\": {\"b\": [true]}}\n", "{\"a\":{\"b\":[true]}}"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir_ / "status.json");
    if (c.contents != nullptr) write("status.json", c.contents);
    json_ref document(ipc_files_get_status());
    const char* shown = c.contents != nullptr ? c.contents : "(no file)";
    if (c.expected == nullptr) {
      EXPECT_EQ(document, nullptr) << shown;
      continue;
    }
    ASSERT_NE(document, nullptr) << shown;
    EXPECT_EQ(tree_text(document.get(), JSON_COMPACT), c.expected) << shown;
  }
}

// jansson's allocations while `fetch` runs: none where a kept tree came back.
size_t jansson_allocations = 0;
void* counted_malloc(size_t size) {
  ++jansson_allocations;
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  return std::malloc(size);
}
json_ref fetch_counting(json_t* (*fetch)(), size_t* allocations) {
  json_malloc_t malloc_fn = nullptr;
  json_free_t free_fn = nullptr;
  json_get_alloc_funcs(&malloc_fn, &free_fn);
  json_set_alloc_funcs(counted_malloc, free_fn);
  jansson_allocations = 0;
  json_ref document(fetch());
  json_set_alloc_funcs(malloc_fn, free_fn);
  *allocations = jansson_allocations;
  return document;
}

constexpr const char configuration_text[] = R"({"internal": {"a": [1, 2.5, "x"]}, "public": {}})";

// The tree a caller let go comes back for the same unchanged file, and only
// then: what a caller holds, changed or can still reach is never given twice.
TEST_F(IpcDirectory, AReleasedTreeComesBackOnlyWhereNothingChanged) {
  const struct {
    const char* what;
    bool comes_back;
    // Between the first fetch, whose document it is given, and the second.
    void (*between)(IpcDirectory* test, json_ref* first);
  } cases[] = {
      {"released", true, [](IpcDirectory*, json_ref* first) { first->reset(); }},
      {"still held", false, [](IpcDirectory*, json_ref*) {}},
      {"changed, then released", false,
       [](IpcDirectory*, json_ref* first) {
         json_object_del(json_object_get(first->get(), "internal"), "a");
         first->reset();
       }},
      {"a value in it still held", false,
       [](IpcDirectory*, json_ref* first) {
         static json_ref held;
         held.reset(json_incref(json_object_get(first->get(), "internal")));
         first->reset();
         // The holder may change what it holds; the next document must not show it.
         json_object_clear(held.get());
       }},
      {"the file rewritten", false,
       [](IpcDirectory* test, json_ref* first) {
         first->reset();
         test->write("configuration.json", R"({"internal": {"a": [1, 2.5, "y"]}, "public": {}})");
       }},
      {"the same text in a new file", false,
       [](IpcDirectory* test, json_ref* first) {
         first->reset();
         test->write("new.json", configuration_text);
         std::filesystem::rename(test->dir_ / "new.json", test->dir_ / "configuration.json");
       }},
      {"a small document fetched", true,
       [](IpcDirectory*, json_ref* first) {
         first->reset();
         (void)json_ref(ipc_files_get_status());
       }},
      {"a large document fetched", false,
       [](IpcDirectory*, json_ref* first) {
         first->reset();
         (void)json_ref(ipc_files_get_data_store());
       }},
  };
  write("status.json", "[1]");
  write("data-store.json", "[" + std::string(100, ' ') + "]");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("configuration.json", configuration_text);
    json_ref first(ipc_files_get_configuration());
    ASSERT_NE(first, nullptr);
    c.between(this, &first);
    size_t allocations = 0;
    const json_ref second = fetch_counting(ipc_files_get_configuration, &allocations);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(allocations == 0, c.comes_back) << allocations << " allocations";
    const std::string now = read_file("configuration.json");
    const json_ref fresh(json_loadb(now.data(), now.size(), 0, nullptr));
    EXPECT_EQ(tree_text(second.get(), 0), tree_text(fresh.get(), 0));
  }
}

// A process that runs out of memory and then of descriptors, as a caller
// without a fatal allocator sees it: jansson's first allocation fails, and
// from then on no descriptor can be had until the limit is given back.
rlimit descriptors_before{};
bool allocation_refused = false;

void* refuse_once_then_descriptors(size_t size) {
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  if (allocation_refused) return std::malloc(size);
  allocation_refused = true;
  if (getrlimit(RLIMIT_NOFILE, &descriptors_before) == 0) {
    const rlimit none = {0, descriptors_before.rlim_max};
    (void)setrlimit(RLIMIT_NOFILE, &none);
  }
  return nullptr;
}

// The fast path lets the text go before it builds the tree, so memory that
// runs out there sends the fetch back to the file: running out of
// descriptors on that second reading is no missing document either.
TEST_F(IpcDirectory, AShortageWhileReadingAgainIsTold) {
  write("status.json", "[1, 2]");
  json_malloc_t malloc_fn = nullptr;
  json_free_t free_fn = nullptr;
  json_get_alloc_funcs(&malloc_fn, &free_fn);
  json_set_alloc_funcs(refuse_once_then_descriptors, free_fn);
  errno = 0;
  const json_ref document(ipc_files_get_status());
  const int error = errno;
  json_set_alloc_funcs(malloc_fn, free_fn);
  if (allocation_refused) (void)setrlimit(RLIMIT_NOFILE, &descriptors_before);
  ASSERT_TRUE(allocation_refused) << "the fetch built no tree";
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(error, EMFILE) << "errno after the fetch: " << std::strerror(error);
}

TEST_F(IpcDirectory, AnythingButARegularFileIsMissing) {
  std::filesystem::create_directory(dir_ / "settings.json");
  EXPECT_EQ(json_ref(ipc_files_get_settings()), nullptr);
  // A FIFO without a writer would block a plain open for ever.
  ASSERT_EQ(mkfifo((dir_ / "status.json").c_str(), 0600), 0);
  EXPECT_EQ(json_ref(ipc_files_get_status()), nullptr);
}

TEST(IpcFiles, MissingDirectoryGivesNoDocuments) {
  setenv("VELMAR_IPC_DIR", "/nonexistent/velmar", 1);
  EXPECT_EQ(json_ref(ipc_files_get_settings()), nullptr);
  EXPECT_EQ(json_ref(ipc_files_get_data_store()), nullptr);
  unsetenv("VELMAR_IPC_DIR");
}

const char* id_of(const json_t* object) { return json_string_value(json_object_get(object, "id")); }

TEST(FindResource, FindsTheFirstMatchingObject) {
  json_ref configuration = parse(R"({
    "public": {
      "devices": [7, {"id": 3}, {"name": "x", "id": "named"}, {"id": "d1", "n": 1}, {"id": "d1", "n": 2},
                  {"id": "D2"}, {"id": "a\u0000b"}, {"id": "\u0000e", "n": 5},
                  {"id": "e", "n": 3}, {"id": "", "n": 4}],
      "sources": {"first": {"id": "s1"}, "second": {"id": "s2"}, "third": "s3"},
      "both": [{"id": "public"}],
      "empty": [],
      "one": [{"id": "only", "n": 1}],
      "duplicates": [{"id": "first", "n": 1}, {"id": "m"}, {"id": "last", "n": 2},
                     {"id": "first", "n": 3}, {"id": "last", "n": 4}]
    },
    "internal": {
      "sourceSelections": [{"id": "sel1"}],
      "both": [{"id": "internal"}],
      "empty": [{"id": "internal"}],
      "devices": [{"id": "only-internal"}]
    }
  })");
  json_t* conf = configuration.get();
  // A key with a NUL after "id" cannot be parsed, only set.
  json_t* nul_key = json_object();
  json_object_setn_new(nul_key, "id\0x", 4, json_string("nul-key"));
  json_object_set_new(nul_key, "id", json_string("after-nul-key"));
  json_array_append_new(json_object_get(json_object_get(conf, "public"), "devices"), nul_key);
  const struct {
    const char* collection;
    const char* key;
    const char* value;
    const char* found_id;  // null: nothing found
    int n;                 // the "n" member of what is found, 0 when none
  } cases[] = {
      {"devices", "id", "d1", "d1", 1},
      {"devices", "id", "d2", nullptr, 0},  // letter case counts
      {"devices", "id", "D2", "D2", 0},
      {"devices", "id", "3", nullptr, 0},        // a number is not a string
      {"devices", "id", "a", nullptr, 0},        // the whole string, not up to a NUL
      {"devices", "name", "x", "named", 0},      // any key, not only "id"
      {"devices", "id", "nul-key", nullptr, 0},  // "id" then NUL is another key
      {"devices", "id", "after-nul-key", "after-nul-key", 0},
      // The empty text and a one-byte text: nothing beyond the first byte to
      // compare, and nothing beyond the NUL to read.
      {"devices", "id", "", "", 4},
      {"devices", "id", "e", "e", 3},
      {"devices", "id", "only-internal", nullptr, 0},  // public hides internal
      {"sources", "id", "s2", "s2", 0},                // object-shaped collection
      {"sources", "id", "s3", nullptr, 0},
      {"sourceSelections", "id", "sel1", "sel1", 0},  // falls back to internal
      {"both", "id", "internal", nullptr, 0},
      {"empty", "id", "internal", nullptr, 0},  // an empty public collection still hides
      {"missing", "id", "x", nullptr, 0},
      {"one", "id", "only", "only", 1},  // a collection of one element
      {"one", "id", "on", nullptr, 0},
      {"duplicates", "id", "first", "first", 1},  // the first element's id again later
      {"duplicates", "id", "last", "last", 2},    // the last element's id earlier
      {"duplicates", "id", "m", "m", 0},
      {nullptr, "id", "d1", nullptr, 0},
      {"devices", nullptr, "d1", nullptr, 0},
      {"devices", "id", nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    const json_t* found = util_conf_find_resource(conf, c.collection, c.key, c.value);
    SCOPED_TRACE(testing::Message()
                 << (c.collection ? c.collection : "(null)") << " " << (c.key ? c.key : "(null)")
                 << " " << (c.value ? c.value : "(null)"));
    if (c.found_id == nullptr) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(id_of(found), c.found_id);
    EXPECT_EQ(json_integer_value(json_object_get(found, "n")), c.n);
  }
  EXPECT_EQ(util_conf_find_resource(nullptr, "devices", "id", "d1"), nullptr);
}

// A document may be allocated where a released one was: every answer is the
// new document's, whatever the library kept of the one before.
TEST(FindResource, AnswersForADocumentGivenAfterAnotherWasReleased) {
  // Made beforehand, so that each document is parsed right where the one
  // before was released, block for block of the same sizes.
  std::vector<std::string> ids;
  std::vector<std::string> finds;
  std::vector<std::string> schedules;
  for (int round = 0; round < 8; ++round) {
    ids.push_back("s" + std::to_string(round));
    finds.push_back(R"({"public": {"sources": [{"id": ")" + ids.back() + R"("}]}})");
    schedules.push_back(R"({"internal": {"sourceSelections": [{"id": "sel", "source": {"id": ")" +
                        ids.back() + R"("}}],
        "schedulableSourceSelections": [{"sourceSelection": {"id": "sel"}}]}})");
  }
  for (size_t round = 0; round < ids.size(); ++round) {
    const json_ref configuration = parse(finds[round].c_str());
    json_t* conf = configuration.get();
    const char* id = ids[round].c_str();
    EXPECT_EQ(util_conf_find_resource(conf, "sources", "id", id),
              json_array_get(json_object_get(json_object_get(conf, "public"), "sources"), 0))
        << id;
    EXPECT_EQ(util_conf_find_resource(conf, "sources", "id", ids[0].c_str()) != nullptr, round == 0)
        << id;
  }
  for (size_t round = 0; round < ids.size(); ++round) {
    const json_ref configuration = parse(schedules[round].c_str());
    const char* id = ids[round].c_str();
    EXPECT_EQ(util_conf_source_is_schedulable(configuration.get(), id), 1) << id;
    EXPECT_EQ(util_conf_source_is_schedulable(configuration.get(), ids[0].c_str()), round == 0)
        << id;
  }
}

TEST(FindResource, ReturnsAnObjectBorrowedFromTheDocument) {
  json_ref configuration = parse(R"({"public": {"sources": [{"id": "s1"}]}})");
  json_t* found = util_conf_find_resource(configuration.get(), "sources", "id", "s1");
  EXPECT_EQ(found,
            json_array_get(
                json_object_get(json_object_get(configuration.get(), "public"), "sources"), 0));
  EXPECT_EQ(found->refcount, 1u);
}

// The collection is read a few elements ahead; every element must still be
// seen, in order, whatever the collection's length.
TEST(FindResource, FindsEveryElementOfCollectionsOfAnyLength) {
  for (const size_t length : {1, 7, 8, 9, 16, 17, 40}) {
    json_ref configuration = parse(R"({"public": {"devices": []}})");
    json_t* devices = json_object_get(json_object_get(configuration.get(), "public"), "devices");
    // Ids repeat every nine elements, so the first of each must win.
    for (size_t i = 0; i + 1 < length; ++i)
      json_array_append_new(devices, json_pack("{ss}", "id", std::to_string(i % 9).c_str()));
    json_array_append_new(devices, json_pack("{ss}", "id", "last"));
    const auto find = [&](const std::string& id) {
      return util_conf_find_resource(configuration.get(), "devices", "id", id.c_str());
    };
    for (size_t i = 0; i + 1 < std::min<size_t>(length, 10); ++i)
      EXPECT_EQ(find(std::to_string(i)), json_array_get(devices, i)) << length << ": " << i;
    EXPECT_EQ(find("last"), json_array_get(devices, length - 1)) << length;
    EXPECT_EQ(find("absent"), nullptr) << length;
  }
}

TEST(FindResource, ToleratesConfigurationsOfAnyShape) {
  const struct {
    const char* configuration;
    bool found;
  } cases[] = {
      {"[]", false},
      {"null", false},
      {"\"x\"", false},
      {"{\"public\": 1}", false},
      {"{\"public\": {\"devices\": 1}}", false},
      {"{\"public\": [], \"internal\": {\"devices\": [{\"id\": \"d\"}]}}", true},
  };
  for (const auto& c : cases) {
    json_ref configuration = parse(c.configuration);
    EXPECT_EQ(util_conf_find_resource(configuration.get(), "devices", "id", "d") != nullptr,
              c.found)
        << c.configuration;
  }
}

TEST(SourceIsSchedulable, FollowsTheSelectionsToTheirSources) {
  json_ref configuration = parse(R"({
    "public": {"sources": [{"id": "s1"}, {"id": "s2"}, {"id": "s3"}, {"id": "s4"}]},
    "internal": {
      "sourceSelections": [
        {"id": "sel1", "source": {"id": "s1"}},
        {"id": "sel2", "source": {"id": "s2"}},
        {"id": "sel2", "source": {"id": "s3"}},
        {"id": "sel3", "source": {"id": "s4"}},
        {"id": "sel4", "source": "s5"},
        {"id": "sel5"},
        {"source": {"id": "s6"}, "id": "sel6"}
      ],
      "schedulableSourceSelections": [
        {"sourceSelection": {"id": "sel1"}},
        {"sourceSelection": {"id": "sel2"}},
        {"sourceSelection": {"id": "missing"}},
        {"sourceSelection": "sel3"},
        {"sourceSelection": {"id": "sel4"}},
        {"sourceSelection": {"id": "sel5"}},
        {"sourceSelection": {"id": "sel6"}},
        {"sourceSelection": {"id": "sel7"}},
        7
      ]
    }
  })");
  // A first key that is "source" up to a NUL cannot be parsed, only set.
  json_t* nul_key = json_object();
  json_object_setn_new(nul_key, "source\0x", 8, json_pack("{ss}", "id", "s7"));
  json_object_set_new(nul_key, "id", json_string("sel7"));
  json_object_set_new(nul_key, "source", json_pack("{ss}", "id", "s8"));
  json_array_append_new(
      json_object_get(json_object_get(configuration.get(), "internal"), "sourceSelections"),
      nul_key);
  const struct {
    const char* source_id;
    int expected;
  } cases[] = {
      {"s1", 1}, {"s2", 1}, {"s3", 0},  // a second selection of the same id is never found
      {"s4", 0},                        // its schedulable selection names it without an object
      {"s5", 0}, {"S1", 0}, {"", 0},   {nullptr, 0}, {"s6", 1},  // "source" as the first key
      {"s7", 0},                                                 // under the key with a NUL
      {"s8", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(util_conf_source_is_schedulable(configuration.get(), c.source_id), c.expected)
        << (c.source_id ? c.source_id : "(null)");
  EXPECT_EQ(util_conf_source_is_schedulable(nullptr, "s1"), 0);
}

// The scheduler takes its selections from the internal part alone.
TEST(SourceIsSchedulable, ReadsSchedulableSelectionsUnderInternalOnly) {
  json_ref configuration = parse(R"({
    "public": {"sourceSelections": [{"id": "sel1", "source": {"id": "s1"}}],
               "schedulableSourceSelections": [{"sourceSelection": {"id": "sel1"}}]},
    "internal": {"schedulableSourceSelections": [{"sourceSelection": {"id": "other"}}]}})");
  EXPECT_EQ(util_conf_source_is_schedulable(configuration.get(), "s1"), 0);
  json_object_set(json_object_get(configuration.get(), "internal"), "schedulableSourceSelections",
                  json_object_get(json_object_get(configuration.get(), "public"),
                                  "schedulableSourceSelections"));
  EXPECT_EQ(util_conf_source_is_schedulable(configuration.get(), "s1"), 1);
}

TEST(SourceIsSchedulable, AcceptsObjectShapedCollections) {
  json_ref configuration = parse(R"({"internal": {
    "sourceSelections": {"a": {"id": "sel1", "source": {"id": "s1"}}},
    "schedulableSourceSelections": {"x": {"sourceSelection": {"id": "sel1"}}}}})");
  EXPECT_EQ(util_conf_source_is_schedulable(configuration.get(), "s1"), 1);
  EXPECT_EQ(util_conf_source_is_schedulable(configuration.get(), "s2"), 0);
}

// The rule above, checked against its definition on the sample installation:
// a source is schedulable exactly when some schedulable selection's look-up
// chain leads to it.
TEST(SourceIsSchedulable, AgreesWithTheLookUpsOnTheSampleInstallation) {
  setenv("VELMAR_IPC_DIR", VELMAR_TEST_DATA, 1);
  json_ref configuration(ipc_files_get_configuration());
  unsetenv("VELMAR_IPC_DIR");
  ASSERT_NE(configuration, nullptr);
  json_t* conf = configuration.get();
  const json_t* schedulable =
      json_object_get(json_object_get(conf, "internal"), "schedulableSourceSelections");
  const json_t* sources = json_object_get(json_object_get(conf, "public"), "sources");
  int schedulable_count = 0;
  size_t i = 0;
  json_t* source = nullptr;
  json_array_foreach(sources, i, source) {
    const char* id = id_of(source);
    bool expected = false;
    size_t j = 0;
    json_t* element = nullptr;
    json_array_foreach(schedulable, j, element) {
      const json_t* selection = util_conf_find_resource(
          conf, "sourceSelections", "id", id_of(json_object_get(element, "sourceSelection")));
      const char* source_id = id_of(json_object_get(selection, "source"));
      if (source_id != nullptr && id != nullptr && std::string(source_id) == id) expected = true;
    }
    EXPECT_EQ(util_conf_source_is_schedulable(conf, id), expected ? 1 : 0) << id;
    schedulable_count += expected;
  }
  EXPECT_EQ(schedulable_count, 2);
}

// Any allocator may give the block of a value just released to the next one
// made; while one of these lives, jansson's always does for the value named.
// Every block is still malloc's own, so that values made before or after
// are released alike.
// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory): jansson's allocation
class block_reuse {
 public:
  explicit block_reuse(const json_t* value) {
    json_get_alloc_funcs(&malloc_, &free_);
    released_ = value;
    json_set_alloc_funcs(take, give_back);
  }
  ~block_reuse() {
    json_set_alloc_funcs(malloc_, free_);
    std::free(kept_);
    kept_ = nullptr;
    released_ = nullptr;
    given_ = nullptr;
  }
  block_reuse(const block_reuse&) = delete;
  block_reuse& operator=(const block_reuse&) = delete;
  block_reuse(block_reuse&&) = delete;
  block_reuse& operator=(block_reuse&&) = delete;

  // Whether `value` was given the released value's block.
  bool taken_by(const json_t* value) const { return value == given_; }

 private:
  static void* take(size_t size) {
    if (kept_ != nullptr && size <= malloc_usable_size(kept_)) {
      void* block = std::exchange(kept_, nullptr);
      given_ = block;
      return block;
    }
    return std::malloc(size);
  }
  static void give_back(void* block) {
    if (block != nullptr && block == released_) {
      kept_ = block;
      released_ = nullptr;
      return;
    }
    std::free(block);
  }

  json_malloc_t malloc_ = nullptr;
  json_free_t free_ = nullptr;
  static inline const void* released_ = nullptr;
  static inline void* kept_ = nullptr;
  static inline const void* given_ = nullptr;
};
// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)

json_t* selection(json_t* internal, size_t i) {
  return json_array_get(json_object_get(internal, "sourceSelections"), i);
}

// The report asks once per row over one document, but nothing stops a caller
// from changing the document between two questions. Whatever the change, an
// object given is one of the collection as it is now whose key is the text
// asked for, and a 1 has a schedulable selection leading to the source; where
// the index no longer holds for the document, it is built again and answers
// as a scan of the document now would.
TEST(LookUps, AnswerForADocumentChangedBetweenThem) {
  const char* text = R"({"internal": {
    "sourceSelections": [{"id": "a", "source": {"id": "s1"}}, {"id": "b", "source": {"id": "s2"}},
                         {"id": "c", "source": {"id": "s3"}}],
    "schedulableSourceSelections": [{"sourceSelection": {"id": "a"}},
                                    {"sourceSelection": {"id": "b"}},
                                    {"sourceSelection": {"id": "c"}}]}})";
  const struct {
    const char* change;
    // Changes the part "internal" and gives what a look-up of "b" must find
    // in it now.
    json_t* (*apply)(json_t* internal);
    const char* schedulable;  // of s1 to s4, those the scheduler may play now
  } cases[] = {
      {"b's id changed",
       [](json_t* internal) -> json_t* {
         json_object_set_new(selection(internal, 1), "id", json_string("z"));
         return nullptr;
       },
       "s1 s3"},
      {"b's source changed",
       [](json_t* internal) {
         json_object_set_new(json_object_get(selection(internal, 1), "source"), "id",
                             json_string("s4"));
         return selection(internal, 1);
       },
       "s1 s3 s4"},
      {"b's schedulable selection names another",
       [](json_t* internal) {
         json_t* schedulable = json_object_get(internal, "schedulableSourceSelections");
         json_object_set_new(json_object_get(json_array_get(schedulable, 1), "sourceSelection"),
                             "id", json_string("z"));
         return selection(internal, 1);
       },
       "s1 s3"},
      {"another element in b's place",
       [](json_t* internal) -> json_t* {
         json_array_set_new(json_object_get(internal, "sourceSelections"), 1,
                            json_pack("{s:s, s:{s:s}}", "id", "z", "source", "id", "s2"));
         return nullptr;
       },
       "s1 s3"},
      {"b freed, its block taken by an object elsewhere",
       [](json_t* internal) -> json_t* {
         const block_reuse reuse(selection(internal, 1));
         EXPECT_EQ(json_array_remove(json_object_get(internal, "sourceSelections"), 1), 0);
         json_t* device = json_object();
         EXPECT_TRUE(reuse.taken_by(device));
         json_object_set_new(device, "id", json_string("b"));
         json_object_set_new(device, "source", json_pack("{s:s}", "id", "s2"));
         json_object_set_new(internal, "devices", json_pack("[o]", device));
         return nullptr;
       },
       "s1 s3"},
      {"b's schedulable selection freed, its block taken by one elsewhere",
       [](json_t* internal) {
         json_t* schedulable = json_object_get(internal, "schedulableSourceSelections");
         const block_reuse reuse(json_array_get(schedulable, 1));
         EXPECT_EQ(json_array_remove(schedulable, 1), 0);
         json_t* entry = json_object();
         EXPECT_TRUE(reuse.taken_by(entry));
         json_object_set_new(entry, "sourceSelection", json_pack("{s:s}", "id", "b"));
         json_object_set_new(internal, "formerSelections", json_pack("[o]", entry));
         return selection(internal, 1);
       },
       "s1 s3"},
      // b stays at its place in the new collection, after another b.
      {"the collection replaced",
       [](json_t* internal) {
         json_t* replaced = json_pack("[{s:s, s:{s:s}}, O, O]", "id", "b", "source", "id", "s4",
                                      selection(internal, 1), selection(internal, 2));
         json_object_set_new(internal, "sourceSelections", replaced);
         return json_array_get(replaced, 0);
       },
       "s3 s4"},
      {"the schedulable selections replaced",
       [](json_t* internal) {
         json_object_set_new(internal, "schedulableSourceSelections",
                             json_pack("[{s:{s:s}}]", "sourceSelection", "id", "c"));
         return selection(internal, 1);
       },
       "s3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const json_ref configuration = parse(text);
    json_t* conf = configuration.get();
    json_t* internal = json_object_get(conf, "internal");
    ASSERT_EQ(util_conf_find_resource(conf, "sourceSelections", "id", "b"), selection(internal, 1));
    ASSERT_EQ(util_conf_source_is_schedulable(conf, "s2"), 1);
    json_t* expected = c.apply(internal);
    EXPECT_EQ(util_conf_find_resource(conf, "sourceSelections", "id", "b"), expected);
    // s2 first: every change is about b, whose source it was, and only the
    // first question is answered from the index as it stood.
    const std::string playing = " " + std::string(c.schedulable) + " ";
    for (const char* source : {"s2", "s1", "s3", "s4"}) {
      const bool plays = playing.find(" " + std::string(source) + " ") != std::string::npos;
      EXPECT_EQ(util_conf_source_is_schedulable(conf, source), plays ? 1 : 0) << source;
    }
  }
}

// Threads of one caller, each asking about a document of its own: the index
// serves one document at a time, so that a thread's call mostly finds it built
// for another's and builds it anew while the others ask. Started together,
// the threads overlap for the whole of their calls.
TEST(LookUps, ThreadsAskingAtOnceGetTheirOwnAnswers) {
  constexpr int threads = 4;
  constexpr int calls = 50000;
  std::barrier start(threads);
  std::vector<int> wrong(threads);
  const auto ask = [&](int thread) {
    // The same ids in each, but only every other thread's source may play.
    const std::string text = R"({"internal": {"sources": [{"id": "x"}],
        "sourceSelections": [{"id": "sel", "source": {"id": ")" +
                             std::string(thread % 2 == 0 ? "x" : "y") + R"("}}],
        "schedulableSourceSelections": [{"sourceSelection": {"id": "sel"}}]}})";
    const json_ref configuration = parse(text.c_str());
    json_t* conf = configuration.get();
    const json_t* source =
        json_array_get(json_object_get(json_object_get(conf, "internal"), "sources"), 0);
    const int schedulable = thread % 2 == 0 ? 1 : 0;
    start.arrive_and_wait();
    for (int call = 0; call < calls; ++call) {
      wrong[thread] += util_conf_find_resource(conf, "sources", "id", "x") != source;
      wrong[thread] += util_conf_source_is_schedulable(conf, "x") != schedulable;
    }
  };
  std::vector<std::thread> running;
  running.reserve(threads);
  for (int thread = 0; thread < threads; ++thread) running.emplace_back(ask, thread);
  for (auto& thread : running) thread.join();
  for (int thread = 0; thread < threads; ++thread) EXPECT_EQ(wrong[thread], 0) << thread;
}

// A document given after another is never answered for as that one.
TEST(SourceIsSchedulable, AnswersFromTheDocumentAsItIsNow) {
  const char* text = R"({"internal": {
    "sourceSelections": [{"id": "sel1", "source": {"id": "s1"}}],
    "schedulableSourceSelections": [{"sourceSelection": {"id": "sel1"}}]}})";
  json_ref configuration = parse(text);
  ASSERT_EQ(util_conf_source_is_schedulable(configuration.get(), "s1"), 1);
  configuration =
      parse(R"({"internal": {"sourceSelections": [], "schedulableSourceSelections": []}})");
  EXPECT_EQ(util_conf_source_is_schedulable(configuration.get(), "s1"), 0);
  configuration = parse(text);
  EXPECT_EQ(util_conf_source_is_schedulable(configuration.get(), "s1"), 1);
}

}  // namespace
