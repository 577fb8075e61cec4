// The documents of the floor: read and parsed as our library reads them, each
// with one owner.
#ifndef BENCH_FLOOR_DOCUMENTS_H_
#define BENCH_FLOOR_DOCUMENTS_H_

#include <jansson.h>

#include <cstdlib>
#include <memory>
#include <string>

struct json_release {
  void operator()(json_t* value) const { json_decref(value); }
};
using json_owner = std::unique_ptr<json_t, json_release>;

struct text_release {
  void operator()(char* text) const { std::free(text); }
};
// A text made by json_dumps, with jansson's default allocator.
using json_text_owner = std::unique_ptr<char, text_release>;

// The document `file_name` in `dir`, read whole and then parsed; ends the
// program with a message on standard error when it cannot be had, as a floor
// that silently did less would flatter the report.
json_owner read_document(const std::string& dir, const char* file_name);

#endif  // BENCH_FLOOR_DOCUMENTS_H_
