#include "scheduled_sources_table.h"

#include <velmarutils.h>

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "cell_fill.h"
#include "config_reading.h"
#include "fetch.h"
#include "output.h"

namespace {

// Every line of this table begins with its line break, so the table ends
// without one. The cells are filled as "%-40s %-33s %-20s %-20s" fills them.
constexpr size_t column_widths[] = {40, 33, 20, 20};

// The cell of `column` with `text`, filled, after the blank that parts it
// from the one before.
void append_cell(std::string& line, size_t column, std::string_view text) {
  if (column != 0) line += ' ';
  put_cell(line, line.size(), column_widths[column], cell_alignment::left, text);
}

// A cell read from a member as text.
void append_text_cell(std::string& line, size_t column, const json_t* value) {
  std::optional<std::string> escaped;
  append_cell(line, column, text_of_member(value, escaped));
}

void append_selection_row(json_t* configuration, const json_t* entry, std::string& line) {
  // Each link is followed with whatever the one before gave, absent
  // included: the row is written whatever the chain finds.
  const char* selection_id = as_text(object_step(object_step(entry, "sourceSelection"), "id"));
  const json_t* selection =
      util_conf_find_resource(configuration, "sourceSelections", "id", selection_id);
  const char* source_id = as_text(object_step(object_step(selection, "source"), "id"));
  const json_t* source = util_conf_find_resource(configuration, "sources", "id", source_id);
  const char* device_id = as_text(object_step(object_step(source, "device"), "id"));
  const json_t* device = util_conf_find_resource(configuration, "devices", "id", device_id);
  line += '\n';
  append_text_cell(line, 0, object_step(entry, "id"));
  append_text_cell(line, 1, object_step(entry, "niceName"));
  append_text_cell(line, 2, object_step(object_step(device, "status"), "ipAddress"));
  append_text_cell(line, 3, object_step(source, "registeredName"));
}

}  // namespace

void print_scheduled_sources() {
  const json_ref configuration = fetch_document(ipc_files_get_configuration);
  if (!configuration) return;
  const json_t* selections =
      object_step(object_step(configuration.get(), "internal"), "schedulableSourceSelections");
  if (json_array_size(selections) == 0) return;

  print_section_header("Velmar ZENTRAS and line-in sources used in audio-scheduler");
  print_out("%s",
            "\nTo find out if one of these sources are being scheduled for background music, "
            "search for the uuid of the source in the audio scheduler agenda.");
  gathered_lines out;
  std::string& headings = out.text();
  headings += '\n';
  const char* const titles[] = {"UUID", "name", "ipAddress", "source"};
  for (size_t column = 0; column < std::size(titles); ++column)
    append_cell(headings, column, titles[column]);
  array_walk(selections, [&](const json_t* entry) {
    append_selection_row(configuration.get(), entry, out.text());
    out.write_when_full();
  });
}
