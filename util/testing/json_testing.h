// Owners of jansson's results for the library's tests and fuzzers, and the
// text by which they compare trees. The library itself only hands results on.
#ifndef VELMARUTILS_JSON_TESTING_H_
#define VELMARUTILS_JSON_TESTING_H_

#include <jansson.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "velmarutils.h"

struct json_decref_deleter {
  void operator()(json_t* value) const { json_decref(value); }
};
// A reference to a JSON value, released when the owner goes.
using json_ref = std::unique_ptr<json_t, json_decref_deleter>;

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
