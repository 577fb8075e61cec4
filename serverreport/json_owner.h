// Owners for the C resources the report handles. A fetched document and a
// serialised text each have exactly one owner; values found inside a document
// are borrowed and stay plain pointers.
#ifndef SERVERREPORT_JSON_OWNER_H_
#define SERVERREPORT_JSON_OWNER_H_

#include <glib.h>
#include <jansson.h>

#include <memory>

struct json_decref_deleter {
  void operator()(json_t* value) const { json_decref(value); }
};
// A reference to a JSON value, released when the owner goes.
using json_ref = std::unique_ptr<json_t, json_decref_deleter>;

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
