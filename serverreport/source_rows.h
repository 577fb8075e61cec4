// The rows of the "Velmar Sources" table, each written once from its source
// and printed wherever a device lists it.
#ifndef SERVERREPORT_SOURCE_ROWS_H_
#define SERVERREPORT_SOURCE_ROWS_H_

#include <jansson.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sources_index.h"

class source_rows {
 public:
  // Writes the row of every element of `sources` (anything that is not an
  // array has none) that some device of `devices` lists, in array order, and
  // adds it to `devices` as the row it is; all but its answer cell
  // (source_columns.h), which only a device's walk asks for. `sources` must
  // outlive the rows.
  source_rows(const json_t* sources, sources_index& devices);

  size_t size() const { return rows_.size(); }

  // The source's "id" and "device" -> "id" texts, or null.
  const char* id(size_t row) const { return rows_[row].id; }
  const char* device_id(size_t row) const { return rows_[row].device_id; }

  // The row's text before its answer cell and after it, up to and with its
  // line break.
  std::string_view before_answer(size_t row) const;
  std::string_view after_answer(size_t row) const;

  // The answer cell of every row, filled and ended as the others.
  std::string_view answer_cell(bool schedulable) const { return answer_cells_[schedulable]; }

  // Prints the row with `schedulable` in its answer cell.
  void print(size_t row, bool schedulable) const;

 private:
  struct row {
    const char* id;
    const char* device_id;
    size_t begin;      // in text_
    size_t answer_at;  // where the answer cell goes
    size_t end;
  };

  void add(const json_t* source, sources_index& devices);

  std::string text_;
  std::vector<row> rows_;
  std::array<std::string, 2> answer_cells_;  // false's, true's
};

#endif  // SERVERREPORT_SOURCE_ROWS_H_
