// The one-line JSON text of a table's value, made without json_dumps where
// the value is one whose text is quick to write.
#ifndef SERVERREPORT_JSON_SCALAR_TEXT_H_
#define SERVERREPORT_JSON_SCALAR_TEXT_H_

#include <jansson.h>

#include <string>

// Appends to `out` what json_dumps(value, JSON_ENCODE_ANY) gives, byte for
// byte, for null, true, false, an integer, a real or a string of ASCII alone,
// and returns true; for any other value (an object, an array, a string
// beyond ASCII, no value at all) appends nothing and returns false.
bool append_json_scalar(std::string& out, const json_t* value);

#endif  // SERVERREPORT_JSON_SCALAR_TEXT_H_
