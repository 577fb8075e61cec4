// Owners for the C resources the report handles. A fetched document and a
// serialised text each have exactly one owner; values found inside a document
// are borrowed and stay plain pointers. A document's owner is json_ref.h's,
// beside the library, so that the library's tests can hold trees with the same
// owner without reaching into the program.
#ifndef SERVERREPORT_JSON_OWNER_H_
#define SERVERREPORT_JSON_OWNER_H_

#include <glib.h>
#include <jansson.h>

#include <memory>

#include "json_ref.h"

struct g_free_deleter {
  void operator()(char* text) const { g_free(text); }
};
// A text made by json_dumps.
using json_text = std::unique_ptr<char, g_free_deleter>;

struct g_strfreev_deleter {
  void operator()(gchar** vector) const { g_strfreev(vector); }
};
// A null-terminated vector of texts made by g_strsplit.
using string_vector = std::unique_ptr<gchar*, g_strfreev_deleter>;

#endif  // SERVERREPORT_JSON_OWNER_H_
