// What the library's tests and fuzzers share of jansson's results: the owner
// of a dumped text, the text by which they compare trees, and the fetches.
// A tree's owner is json_ref.h's, the one the program and the library use.
#ifndef VELMARUTILS_JSON_TESTING_H_
#define VELMARUTILS_JSON_TESTING_H_

#include <jansson.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "json_ref.h"
#include "velmarutils.h"

struct json_dumps_deleter {
  // json_dumps allocates with jansson's allocator, which tests leave as malloc.
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  void operator()(char* text) const { std::free(text); }
};
// A text made by json_dumps.
using json_text = std::unique_ptr<char, json_dumps_deleter>;

// The tree as json_dumps writes it with `flags` (and JSON_ENCODE_ANY), or
// nothing for no tree. Member order and duplicate keys show in it; with
// JSON_SORT_KEYS the members show sorted.
inline std::optional<std::string> tree_text(const json_t* tree, size_t flags) {
  if (tree == nullptr) return std::nullopt;
  const json_text text(json_dumps(tree, flags | JSON_ENCODE_ANY));
  if (text == nullptr) return std::nullopt;
  return std::string(text.get());
}

// The four fetches, each with the file of the document directory it reads.
struct document_fetch {
  json_t* (*fetch)();
  const char* file_name;
};
inline constexpr document_fetch document_fetches[] = {
    {ipc_files_get_settings, "settings.json"},
    {ipc_files_get_configuration, "configuration.json"},
    {ipc_files_get_status, "status.json"},
    {ipc_files_get_data_store, "data-store.json"},
};

#endif  // VELMARUTILS_JSON_TESTING_H_
