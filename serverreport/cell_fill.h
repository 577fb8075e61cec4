// Table cells laid out as printf lays out a "%-*s" or "%*s": a text filled
// with blanks up to its column's width, counted in bytes, and never cut.
// Both tables write their rows through it, without a format to parse for
// every row.
#ifndef SERVERREPORT_CELL_FILL_H_
#define SERVERREPORT_CELL_FILL_H_

#include <cstddef>
#include <cstdint>
#include <string>

enum class cell_alignment : std::uint8_t { left, right };

// Fills the text that begins at `from` in `line` with blanks to `width`.
void fill_cell(std::string& line, size_t from, size_t width, cell_alignment alignment);

#endif  // SERVERREPORT_CELL_FILL_H_
