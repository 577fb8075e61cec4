// The one owner of a reference to a JSON value, for the program, the
// library's index and every test alike: the reference is given up in the
// deleter alone, so no path out of a scope can forget it or give it up twice.
// Values found inside a document are borrowed and stay plain pointers.
#ifndef VELMARUTILS_JSON_REF_H_
#define VELMARUTILS_JSON_REF_H_

#include <jansson.h>

#include <memory>

struct json_decref_deleter {
  void operator()(json_t* value) const { json_decref(value); }
};
// A reference to a JSON value, released when the owner goes.
using json_ref = std::unique_ptr<json_t, json_decref_deleter>;

#endif  // VELMARUTILS_JSON_REF_H_
