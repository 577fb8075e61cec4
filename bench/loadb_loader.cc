// The loader as the library had it before its fast one: json_loadb alone.
// Linked into the floor in place of util/src/json_loader.cc, under the
// library's very fetches, it shows what time and memory the fast loader saves.
#include "document_directory.h"
#include "json_loader.h"

fetched_document load_document(const char* directory, const char* name) {
  padded_text text;
  const int status = read_document(directory, name, &text);
  if (status != document_read) return fetched_document(status);
  json_error_t error;
  return fetched_document(
      json_loadb(text.text().data(), text.text().size(), JSON_DECODE_ANY, &error));
}
