// The columns of the "Velmar Sources" table, in the order they stand in. The
// heading line and every row are laid out from this one list, so that a
// column's width and alignment are the same in both.
#ifndef SERVERREPORT_SOURCE_COLUMNS_H_
#define SERVERREPORT_SOURCE_COLUMNS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "cell_fill.h"

// How a cell is read from its source's member.
enum class cell_reading : std::uint8_t {
  text,     // a JSON string, escaped (text_escape.h); "(null)" for anything else
  integer,  // a JSON integer in decimal, 0 for anything else
  truth,    // "true" for the JSON value true, "false" for anything else
  json,     // any value's one-line JSON text (document_writer.h: write_one_line)
  answer,   // whether the source is schedulable, asked on each device's walk
};

struct source_column {
  const char* heading;
  size_t width;
  cell_alignment alignment;
  cell_reading reading;
  // The source's member the cell shows, matched as a key is, by length and
  // bytes, and, where not null, the member of that member. An answer cell
  // reads none.
  std::string_view member;
  const char* inner_member;
};

inline constexpr source_column source_columns[] = {
    // Headed "sourceId" but shows the registered name: the name is what a
    // reader recognises, the id only serves the schedulable question.
    {"sourceId", 30, cell_alignment::left, cell_reading::text, "registeredName", nullptr},
    {"port", 8, cell_alignment::left, cell_reading::integer, "port", nullptr},
    {"enabled", 10, cell_alignment::left, cell_reading::truth, "enabled", nullptr},
    {"latency", 15, cell_alignment::left, cell_reading::text, "latency", nullptr},
    {"soundProfile", 15, cell_alignment::left, cell_reading::text, "soundProfile", nullptr},
    {"class", 18, cell_alignment::left, cell_reading::text, "class", nullptr},
    {"gainOffset", 15, cell_alignment::left, cell_reading::json, "gainOffset", nullptr},
    {"schedulable", 15, cell_alignment::left, cell_reading::answer, {}, nullptr},
    {"actionActivated", 15, cell_alignment::right, cell_reading::json, "activationSettings",
     "actionActivated"},
};

constexpr bool is_answer(const source_column& column) {
  return column.reading == cell_reading::answer;
}

// A row is written once but for its answer, which each device's walk asks
// for and prints between the row's two parts: there is room for one.
static_assert(std::count_if(std::begin(source_columns), std::end(source_columns), is_answer) == 1);
inline constexpr size_t answer_column = static_cast<size_t>(
    std::find_if(std::begin(source_columns), std::end(source_columns), is_answer) -
    std::begin(source_columns));

// The bytes of a row whose every cell fits its width: the least a row takes.
inline constexpr size_t least_row_bytes = [] {
  size_t bytes = 0;
  for (const source_column& column : source_columns) bytes += column.width + 1;
  return bytes;
}();

// Lays `text` out as the cell of `column` that begins at `at` in `line`
// (cell_fill.h: put_cell), ends it with the blank between two columns or the
// line break after the last, and returns where the next cell begins.
inline size_t put_column(std::string& line, size_t at, size_t column, std::string_view text) {
  const source_column& shown = source_columns[column];
  const size_t end = put_cell(line, at, shown.width, shown.alignment, text);
  const char ending = column + 1 == std::size(source_columns) ? '\n' : ' ';
  if (end == line.size())
    line += ending;
  else
    line[end] = ending;
  return end + 1;
}

// The line of the headings, up to and with its line break.
std::string heading_line();

#endif  // SERVERREPORT_SOURCE_COLUMNS_H_
