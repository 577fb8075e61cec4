#include "source_rows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cell_fill.h"
#include "config_reading.h"
#include "document_blocks.h"
#include "document_writer.h"
#include "element_prefetch.h"
#include "json_number_text.h"
#include "output.h"
#include "source_columns.h"

namespace {

// The members of a source that its row needs, found in one walk over them.
struct source_members {
  const json_t* id = nullptr;
  const json_t* device = nullptr;
  std::array<const json_t*, std::size(source_columns)> cells = {};

  // Keys match as json_object_get matches them: whole, by length and bytes.
  // Two columns may show the same member, so every column is asked.
  void take(std::string_view key, const json_t* value) {
    if (key == "id") id = value;
    if (key == "device") device = value;
    for (size_t column = 0; column < cells.size(); ++column) {
      if (!is_answer(source_columns[column]) && source_columns[column].member == key)
        cells[column] = value;
    }
  }
};

}  // namespace

source_rows::source_rows(const json_t* sources, sources_index& devices)
    : json_cells_([this](const char* text, size_t size) { json_text_.append(text, size); },
                  json_cell_block_bytes) {
  for (const bool schedulable : {false, true})
    put_column(answer_cells_[schedulable], 0, answer_column, schedulable ? "true" : "false");
  // Room for every row from the start: the text of a large site would
  // otherwise be copied whole each time it outgrew its room. Some cells
  // outgrow their width and a row keeps its source's id, a few dozen bytes:
  // a row takes a little more than the least, and room that is never
  // written costs no memory.
  const size_t expected_rows = json_array_size(sources);
  text_.reserve(expected_rows * (least_row_bytes + least_row_bytes / 2));
  rows_.reserve(expected_rows);
  std::vector<size_t> device_of_row;
  device_of_row.reserve(expected_rows);
  array_walk(sources, [&](const json_t* source) {
    const size_t device = add(source, devices);
    if (device != sources_index::no_device) device_of_row.push_back(device);
  });
  devices.list_rows(device_of_row);
}

size_t source_rows::add(const json_t* source, const sources_index& devices) {
  source_members members;
  object_walk(source, [&](std::string_view key, const json_t* value) {
    members.take(key, value);
    return true;
  });

  // A source's device and its activation settings are objects of a member
  // or two, the cheaper walked.
  const char* device_id = as_text(member_by_walk(members.device, "id"));
  // A source that no device lists is never printed, and takes no room.
  const size_t device = devices.device_of(device_id);
  if (device == sources_index::no_device) return device;
  row r{no_id, text_.size(), 0, 0};
  // The library is asked about the source by its id while its row is
  // printed: kept here, the id is read with the row rather than from
  // wherever the document holds it.
  if (const char* id = as_text(members.id)) {
    r.id_at = text_.size();
    text_.append(id, std::strlen(id) + 1);
    r.begin = text_.size();
  }
  // The row's blanks first: each cell is then laid over them in its place,
  // and only a cell wider than its column moves the ones after it.
  text_.append(least_row_bytes, ' ');
  size_t at = r.begin;
  for (size_t column = 0; column < std::size(source_columns); ++column) {
    const source_column& shown = source_columns[column];
    if (is_answer(shown)) {
      r.answer_at = at;
      continue;
    }
    const json_t* cell = members.cells[column];
    if (shown.inner_member != nullptr) cell = member_by_walk(cell, shown.inner_member);
    at = put_column(text_, at, column, cell_text(shown.reading, cell));
  }
  text_.resize(at);
  r.end = at;
  rows_.push_back(r);
  return device;
}

std::string_view source_rows::cell_text(cell_reading reading, const json_t* value) {
  switch (reading) {
    case cell_reading::text:
      return text_of_member(value, escaped_);
    case cell_reading::integer:
      return {literal_.data(), write_json_integer(literal_.data(), as_integer(value))};
    case cell_reading::truth:
      return as_truth(value) ? "true" : "false";
    case cell_reading::json: {
      // Most cells are a number or null, written without the writer's blocks.
      if (const char* end = write_json_literal(literal_.data(), value))
        return {literal_.data(), end};
      json_text_.clear();
      const bool whole = value != nullptr && write_one_line(json_cells_, value);
      json_cells_.finish();
      // Where json_dumps would give no text, the cell says so as "%s" would.
      return whole ? std::string_view(json_text_) : shown(nullptr);
    }
    case cell_reading::answer:
      break;
  }
  return {};
}

void source_rows::append(std::string& out, size_t row, bool schedulable) const {
  const struct row& r = rows_[row];
  out.append(text_, r.begin, r.answer_at - r.begin);
  out += answer_cells_[schedulable];
  out.append(text_, r.answer_at, r.end - r.answer_at);
}

void source_rows::prefetch_text(size_t row) const {
  const struct row& r = rows_[row];
  const auto from = reinterpret_cast<std::uintptr_t>(text_.data() + std::min(r.id_at, r.begin));
  const auto to = reinterpret_cast<std::uintptr_t>(text_.data() + r.end);
  for (std::uintptr_t line = from & ~(cache_line_bytes - 1); line < to; line += cache_line_bytes)
    __builtin_prefetch(reinterpret_cast<const void*>(line));  // NOLINT(performance-no-int-to-ptr)
}
