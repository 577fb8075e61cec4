// The rows of the "Velmar Sources" table, each written once from its source
// and printed wherever a device lists it.
#ifndef SERVERREPORT_SOURCE_ROWS_H_
#define SERVERREPORT_SOURCE_ROWS_H_

#include <jansson.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document_blocks.h"
#include "json_number_text.h"
#include "source_columns.h"
#include "sources_index.h"

class source_rows {
 public:
  // Writes the row of every element of `sources` (anything that is not an
  // array has none) that some device of `devices` lists, in array order, all
  // but its answer cell (source_columns.h), which only a device's walk asks
  // for, and lists the rows with `devices` (sources_index::list_rows).
  // `sources` must outlive the rows.
  source_rows(const json_t* sources, sources_index& devices);
  // What the JSON cells are written through holds on to this object.
  source_rows(const source_rows&) = delete;
  source_rows& operator=(const source_rows&) = delete;
  source_rows(source_rows&&) = delete;
  source_rows& operator=(source_rows&&) = delete;
  ~source_rows() = default;

  size_t size() const { return rows_.size(); }

  // The source's "id" text, or null: a copy kept beside the row's text, read
  // with it, up to its first NUL as the document's is.
  const char* id(size_t row) const {
    return rows_[row].id_at == no_id ? nullptr : text_.data() + rows_[row].id_at;
  }

  // Appends the row with `schedulable` in its answer cell to `out`.
  void append(std::string& out, size_t row, bool schedulable) const;

  // A device's walk takes the rows in another order than they were written:
  // it asks for a row's place some rows before it asks for the row's text and
  // id (prefetch_text, which reads that place), and for those some rows
  // before it appends the row.
  void prefetch_place(size_t row) const { __builtin_prefetch(&rows_[row]); }
  void prefetch_text(size_t row) const;

 private:
  // Each row's place in text_: its id's copy, then its text.
  struct row {
    size_t id_at;      // no_id where the source has no id
    size_t begin;      // of the text
    size_t answer_at;  // where the answer cell goes
    size_t end;
  };
  static constexpr size_t no_id = ~size_t{0};

  // Adds the row of `source` where some device lists it; returns its device
  // (sources_index::device_of).
  size_t add(const json_t* source, const sources_index& devices);
  // The text of a cell that reads `value` as `reading` says, valid until the
  // next cell's: the document's own text, or one made here. A JSON cell is
  // the value's one-line JSON text, written by the documents' writer, or
  // "(null)" for an absent value or one that json_dumps would give no text
  // for.
  std::string_view cell_text(cell_reading reading, const json_t* value);

  // Most JSON cells are a few bytes; a larger one is handed over in parts.
  static constexpr size_t json_cell_block_bytes = 256;

  std::string text_;
  std::vector<row> rows_;
  std::array<std::string, 2> answer_cells_;  // false's, true's
  // Where the cells that are not a document's own text are made.
  std::array<char, json_number_text_bytes> literal_{};
  std::optional<std::string> escaped_;
  std::string json_text_;
  document_blocks json_cells_;  // hands its text to json_text_
};

#endif  // SERVERREPORT_SOURCE_ROWS_H_
