// The loader against its definition: for every input, json_loadb's verdict
// and tree. The fast path may leave an input to jansson, but may never build
// what jansson would refuse or build otherwise.
#include "json_loader.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "document_file.h"
#include "json_testing.h"
#include "read_status.h"

namespace {

// Fails the test unless `tree` is what json_loadb makes of `input`.
void expect_jansson_tree(const std::string& input, const json_t* tree, const char* which) {
  const json_ref jansson(json_loadb(input.data(), input.size(), JSON_DECODE_ANY, nullptr));
  EXPECT_EQ(tree != nullptr, jansson != nullptr) << which << " verdict";
  EXPECT_EQ(tree_text(tree, 0), tree_text(jansson.get(), 0)) << which;
  EXPECT_EQ(tree_text(tree, JSON_SORT_KEYS), tree_text(jansson.get(), JSON_SORT_KEYS)) << which;
}

// Checks both entry points on `input`; returns whether the fast path built
// the tree itself.
bool check_input(const std::string& input) {
  const padded_text text(input);
  const json_ref fast(fast_load(text));
  if (fast != nullptr) expect_jansson_tree(input, fast.get(), "fast path");
  const json_ref loaded(load_json(padded_text(input)));
  expect_jansson_tree(input, loaded.get(), "loader");
  return fast != nullptr;
}

std::string nested_arrays(size_t depth, const std::string& inside) {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

TEST(JsonLoader, AgreesWithJanssonOnEveryCaseWhereParsersDiffer) {
  const struct {
    std::string input;
    bool fast;  // whether the fast path builds it rather than leaving it to jansson
  } cases[] = {
      // Numbers: integers within json_int_t, reals as strtod reads them.
      {"-0", true},
      {"[-0, 0, -0.0, 0.0, -0e3, 1e2, 1E+2, 1.0]", true},
      {"[9223372036854775807, -9223372036854775808]", true},
      {"9223372036854775808", false},  // unsigned 64 bits: jansson refuses
      {"-9223372036854775809", false},
      {"18446744073709551616", false},
      // Found deep inside an accepted structure, before the text is let go.
      {R"({"a": [1, {"b": 18446744073709551615}]})", false},
      {R"([{"a": [{"b\u0000": 1}]}])", false},
      {R"({"a": "\u0000", "a": 1})", false},  // a value that a duplicate key replaces
      {"1e400", false},
      {"-1E400", false},
      {"[1e-400, -1e-400, 4.9e-324, 2.2250738585072011e-308]", true},
      {"[0.1, 1.7976931348623157e308, 3.141592653589793238462643383279]", true},
      // Duplicate keys: the last value, in the place of the first.
      {R"({"a": 1, "b": 2, "a": {"c": 3}, "b": null, "a": [4]})", true},
      {R"({"k": {"x": 1, "x": 2}, "k": {"y": 3}})", true},
      // Strings.
      {R"(["\u0041\u00e9\u20ac\ud83d\ude00", "\"\\\/\b\f\n\r\t", "\u001f"])", true},
      {"\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"", true},
      {R"("a\u0000b")", false},
      {R"({"a\u0000b": 1})", false},
      {R"({"x": "\u0000"})", false},
      {std::string("\"a\0b\"", 5), false},
      {std::string("[1]\0", 4), false},
      {std::string("123\0", 4), false},    // jansson takes the NUL for the end
      {std::string("[1\0,2]", 6), false},  // and after a number inside: [1,2]
      {"\"\xff\"", false},
      {"\"\xed\xa0\x80\"", false},  // a surrogate in UTF-8
      {"\"\xc0\xaf\"", false},      // overlong
      {R"("\ud800")", false},
      {R"("\udc00")", false},
      {R"("\ud800\u0041")", false},
      {R"({"\udd1e": 1})", false},
      {"\"\t\"", false},  // a raw control character
      // Around the value.
      {"\xef\xbb\xbf{}", false},
      {"", false},
      {" \t\r\n", false},
      {" \t\r\n[ 1 ,\n2 ] \t\r\n", true},
      {"\f[]", false},
      {"[1] x", false},
      {"{} {}", false},
      {"[1,]", false},
      {R"({"a" 1})", false},
      {"nul", false},
      {"true", true},
      {"\"text\"", true},
      {"{}", true},
      {"[]", true},
      // Depth: the fast parser stops at 1024 levels, jansson at 2048.
      {nested_arrays(1000, "1"), true},
      {nested_arrays(1025, "1"), false},
      {nested_arrays(2047, "1"), false},
      {nested_arrays(2048, ""), false},
      {nested_arrays(2048, "1"), false},
      {nested_arrays(2049, ""), false},
      {nested_arrays(100000, ""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 60));
    EXPECT_EQ(check_input(c.input), c.fast);
  }
}

TEST(JsonLoader, AgreesWithJanssonOnTheConformanceCorpus) {
  size_t files = 0;
  // Inputs jansson accepts but the fast path leaves to it.
  std::set<std::string> left_to_jansson;
  for (const auto& entry : std::filesystem::directory_iterator(VELMAR_CONFORMANCE_DIR)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++files;
    const bool accepted =
        json_ref(json_loadb(input.data(), input.size(), JSON_DECODE_ANY, nullptr)) != nullptr;
    if (!check_input(input) && accepted) left_to_jansson.insert(name);
  }
  EXPECT_GT(files, 300u);
  // A fast path that gave up more often would still be right, but slow. This
  // one is a number then a NUL byte, which jansson takes for the end.
  EXPECT_EQ(left_to_jansson, std::set<std::string>{"n_multidigit_number_then_00.json"});
}

// Megabytes of strings, so that the fast path lets simdjson's copies go as
// it builds the tree: keys short and long, and long keys whose values hold
// more megabytes, which must not lose the key to a page let go meanwhile.
TEST(JsonLoader, BuildsTheSameTreeWhileItLetsParsedStringsGo) {
  std::string text = "{";
  for (int block = 0; block < 3; ++block) {
    const std::string long_key(64 + 8 * static_cast<size_t>(block), static_cast<char>('a' + block));
    text += block != 0 ? ", \"" : "\"";
    text += long_key;
    text += "\": [";
    for (int i = 0; i < 20000; ++i) {
      const std::string n = std::to_string(block * 20000 + i);
      text += i != 0 ? R"(, {"id": "id-)" : R"({"id": "id-)";
      text += n;
      text += R"(", ")";
      text.append(64, 'k');
      text += R"(": "value )";
      text += n;
      text += R"(", ")";
      text.append(65, 'q');
      text += n;
      text += R"(": {"s": "\u00e9)";
      text += n;
      text += R"("}})";
    }
    text += "]";
  }
  text += "}";
  ASSERT_GT(text.size(), size_t{8} << 20);
  EXPECT_TRUE(check_input(text));
}

// Bytes that differ from their neighbours, so that a lost, repeated or
// shifted stretch shows.
std::string pattern_text(size_t size, unsigned seed) {
  std::string text(size, '\0');
  unsigned state = seed;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return text;
}

// The same for a command line, which holds no NUL.
std::string letters(size_t size, unsigned seed) {
  std::string text = pattern_text(size, seed);
  for (char& c : text) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
  return text;
}

TEST(ReadRegularFile, ReadsEveryByteOfFilesOfAnySize) {
  char pattern[] = "/tmp/read_regular_file_test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  for (const size_t size : {0, 1, 65536, 65537, 1000003}) {
    const std::string bytes = pattern_text(size, static_cast<unsigned>(size));
    const std::filesystem::path path = dir / std::to_string(size);
    std::ofstream(path, std::ios::binary) << bytes;
    padded_text contents;
    ASSERT_EQ(read_regular_file(path.c_str(), &contents), document_read) << size;
    EXPECT_TRUE(contents.text() == bytes) << size << " bytes read as " << contents.text().size();
  }
  std::filesystem::remove_all(dir);
}

// procfs gives size 0 for text it makes up as it is read: a file that holds
// more than its size said when it was looked at is no document, and no more
// than one byte beyond that size is ever read or reserved.
TEST(ReadRegularFile, RefusesAFileLongerThanItsSizeSays) {
  // One argument may be at most 128 KiB; two of them need three growths.
  const std::string first = letters(100000, 1);
  const std::string second = letters(100000, 2);
  // The shell says it runs, once its command line is in place, then waits
  // on a pipe whose write end we hold.
  int to_shell[2];
  int from_shell[2];
  ASSERT_EQ(pipe(to_shell), 0);
  ASSERT_EQ(pipe(from_shell), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_shell[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_shell[1], STDOUT_FILENO);
  for (const int fd : {to_shell[0], to_shell[1], from_shell[0], from_shell[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  const char* arguments[] = {"/bin/sh",      "-c",   "echo; read line", "sh", first.c_str(),
                             second.c_str(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, arguments[0], &actions, nullptr,
                        const_cast<char* const*>(arguments), environ),  // NOLINT
            0);
  posix_spawn_file_actions_destroy(&actions);
  close(to_shell[0]);
  close(from_shell[1]);
  char ready = 0;
  const bool running = read(from_shell[0], &ready, 1) == 1;
  close(from_shell[0]);
  std::string expected;
  for (const char* argument : arguments) {
    if (argument == nullptr) break;
    expected += argument;
    expected += '\0';
  }

  padded_text contents;
  const int read =
      read_regular_file(("/proc/" + std::to_string(child) + "/cmdline").c_str(), &contents);
  close(to_shell[1]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(running);
  EXPECT_EQ(read, not_a_document);
  EXPECT_LE(contents.text().size(), 1U) << "of " << expected.size() << " bytes";
}

}  // namespace
