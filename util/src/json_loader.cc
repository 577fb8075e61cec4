#include "json_loader.h"

#include <utility>

#include "document_directory.h"
#include "fast_load.h"
#include "jansson_decode.h"
#include "kept_tree.h"

namespace {

// load_json, which also says through `*text_needed` whether the fast parser
// ran out of memory after it let the text go, so that json_loadb never saw
// it.
json_t* load_text(padded_text&& text, bool* text_needed) {
  {
    simdjson::dom::document document;
    if (fast_parse(text, &document)) {
      // The tree and simdjson's tape and strings are what the peak holds.
      text = padded_text();
      json_t* tree = fast_tree(document);
      *text_needed = tree == nullptr;
      return tree;
    }
  }
  // Refused input is rare, and jansson's verdict is the one that counts,
  // errors included; so is what it makes of the few inputs the fast path
  // leaves to it.
  return jansson_decode(text.text());
}

}  // namespace

json_t* fast_load(const padded_text& text) {
  simdjson::dom::document document;
  return fast_parse(text, &document) ? fast_tree(document) : nullptr;
}

json_t* load_json(padded_text&& text) {
  bool text_needed = false;
  return load_text(std::move(text), &text_needed);
}

fetched_document load_document(const char* directory, const char* name) {
  padded_text text;
  file_identity file;
  int status = read_document(directory, name, &text, &file);
  if (status != document_read) {
    forget_kept_tree(name);
    return fetched_document(status);
  }
  if (json_t* const kept = take_kept_tree(name, file, text.text())) return fetched_document(kept);
  const size_t text_size = text.text().size();
  bool text_needed = false;
  json_t* tree = load_text(std::move(text), &text_needed);
  if (text_needed) {
    // json_loadb decides on the file as it is now, which a writer may have
    // replaced since.
    padded_text again;
    status = read_document(directory, name, &again, &file);
    if (status != document_read) return fetched_document(status);
    tree = jansson_decode(again.text());
  }
  keep_tree(name, file, text_size, tree);
  return fetched_document(tree);
}
