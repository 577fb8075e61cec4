// Table cells laid out as printf lays out a "%-*s" or "%*s": a text filled
// with blanks up to its column's width, counted in bytes, and never cut.
// Both tables write their rows through it, without a format to parse for
// every row.
#ifndef SERVERREPORT_CELL_FILL_H_
#define SERVERREPORT_CELL_FILL_H_

#include <jansson.h>

#include <cstddef>
#include <cstdint>
#include <string>

enum class cell_alignment : std::uint8_t { left, right };

// Fills the text that begins at `from` in `line` with blanks to `width`.
void fill_cell(std::string& line, size_t from, size_t width, cell_alignment alignment);

// Appends the text of a member read as text (config_reading.h: as_text),
// escaped (text_escape.h), or "(null)" where it is no text, as "%s" of the
// report prints one.
void append_text(std::string& line, const json_t* value);

#endif  // SERVERREPORT_CELL_FILL_H_
