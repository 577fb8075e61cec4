#include "json_loader.h"

#include <utility>

#include "fast_load.h"
#include "jansson_decode.h"

json_t* fast_load(const padded_text& text) {
  simdjson::dom::document document;
  return fast_parse(text, &document) ? fast_tree(document) : nullptr;
}

json_t* load_json(padded_text&& text, bool* text_needed) {
  {
    simdjson::dom::document document;
    if (fast_parse(text, &document)) {
      // The tree and simdjson's tape and strings are what the peak holds.
      text = padded_text();
      json_t* tree = fast_tree(document);
      if (tree == nullptr && text_needed != nullptr) *text_needed = true;
      return tree;
    }
  }
  // Refused input is rare, and jansson's verdict is the one that counts,
  // errors included; so is what it makes of the few inputs the fast path
  // leaves to it.
  return jansson_decode(text.text());
}
