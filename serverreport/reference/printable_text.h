// Texts from documents as the report printed them before it wrote its cells
// straight into the rows: a text escaped in a copy of its own, a JSON cell
// made by json_dumps and escaped after. The tables are held to it.
#ifndef SERVERREPORT_PRINTABLE_TEXT_H_
#define SERVERREPORT_PRINTABLE_TEXT_H_

#include <jansson.h>

#include <optional>
#include <string>

#include "json_owner.h"

// What a "%s" of the report prints for a text: "(null)" for an absent one,
// the text itself when it holds nothing to escape (text_escape.h), otherwise
// its escaped copy. A borrowed text must outlive it: make it in the statement
// that prints it.
class printable_text {
 public:
  // A text borrowed from a document, every held-back character escaped.
  explicit printable_text(const char* text);
  // A json_dumps text, now owned here. jansson has escaped the C0 controls
  // inside its strings already; the line breaks of its layout stay.
  explicit printable_text(json_text json);

  const char* c_str() const { return escaped_ ? escaped_->c_str() : shown_; }

 private:
  json_text json_;
  const char* shown_;
  std::optional<std::string> escaped_;
};

// A table cell from a member read as text (config_reading.h: as_text).
printable_text text_cell(const json_t* value);

// A table cell from a value's one-line JSON text, json_dumps's at
// JSON_ENCODE_ANY; "(null)" for an absent value or where json_dumps fails.
printable_text json_cell(const json_t* value);

#endif  // SERVERREPORT_PRINTABLE_TEXT_H_
