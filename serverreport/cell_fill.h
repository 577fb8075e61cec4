// Table cells laid out as printf lays out a "%-*s" or "%*s": a text filled
// with blanks up to its column's width, counted in bytes, and never cut.
// Both tables write their rows through it, without a format to parse for
// every row.
#ifndef SERVERREPORT_CELL_FILL_H_
#define SERVERREPORT_CELL_FILL_H_

#include <jansson.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class cell_alignment : std::uint8_t { left, right };

// Lays `text` out in `line` as a cell of `width` that begins at `at`, and
// returns where the cell ends. The cell is laid over the line's bytes from
// `at` on, which must all be blanks, and the line grows by blanks where it
// ends before the cell: a row whose blanks are appended first takes each
// cell in its place without moving a byte.
inline size_t put_cell(std::string& line, size_t at, size_t width, cell_alignment alignment,
                       std::string_view text) {
  const size_t end = at + std::max(width, text.size());
  if (line.size() < end) line.append(end - line.size(), ' ');
  const size_t from = alignment == cell_alignment::left ? at : end - text.size();
  std::copy(text.begin(), text.end(), line.begin() + static_cast<std::ptrdiff_t>(from));
  return end;
}

// The text of a member read as text (config_reading.h: as_text), escaped
// (text_escape.h), or "(null)" where it is no text, as "%s" of the report
// prints one. It is the document's own text unless that needs escaping:
// then it is the copy made in `escaped`.
std::string_view text_of_member(const json_t* value, std::optional<std::string>& escaped);

// Appends that text to `line`.
void append_text(std::string& line, const json_t* value);

#endif  // SERVERREPORT_CELL_FILL_H_
