#include "json_loader.h"

json_t* load_json(const padded_text& text) {
  json_t* tree = nullptr;
  try {
    tree = fast_load(text);
  } catch (...) {
    // Nothing in the fast path is meant to throw; should anything, jansson
    // still has its say below.
    tree = nullptr;
  }
  if (tree != nullptr) return tree;
  // Refused input is rare, and jansson's verdict is the one that counts,
  // errors included; so is what it makes of the few inputs the fast path
  // leaves to it.
  json_error_t error;
  return json_loadb(text.text().data(), text.text().size(), JSON_DECODE_ANY, &error);
}
