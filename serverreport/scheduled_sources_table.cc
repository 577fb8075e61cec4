#include "scheduled_sources_table.h"

#include <velmarutils.h>

#include <initializer_list>
#include <iterator>
#include <string>

#include "cell_fill.h"
#include "config_reading.h"
#include "fetch.h"
#include "output.h"
#include "printable_text.h"

namespace {

// Every line of this table begins with its line break, so the table ends
// without one. The cells are filled as "%-40s %-33s %-20s %-20s" fills them.
constexpr size_t column_widths[] = {40, 33, 20, 20};

// The line of `cells`, one a column, in `line`.
void write_line(std::string& line, std::initializer_list<const char*> cells) {
  line.assign(1, '\n');
  const size_t* width = std::begin(column_widths);
  for (const char* cell : cells) {
    if (width != std::begin(column_widths)) line += ' ';
    const size_t from = line.size();
    line += cell;
    fill_cell(line, from, *width++, cell_alignment::left);
  }
  write_out(line.data(), line.size());
}

void print_selection_row(json_t* configuration, const json_t* entry, std::string& line) {
  // Each link is followed with whatever the one before gave, absent
  // included: the row is written whatever the chain finds.
  const char* selection_id = as_text(object_step(object_step(entry, "sourceSelection"), "id"));
  const json_t* selection =
      util_conf_find_resource(configuration, "sourceSelections", "id", selection_id);
  const char* source_id = as_text(object_step(object_step(selection, "source"), "id"));
  const json_t* source = util_conf_find_resource(configuration, "sources", "id", source_id);
  const char* device_id = as_text(object_step(object_step(source, "device"), "id"));
  const json_t* device = util_conf_find_resource(configuration, "devices", "id", device_id);
  write_line(line, {text_cell(object_step(entry, "id")).c_str(),
                    text_cell(object_step(entry, "niceName")).c_str(),
                    text_cell(object_step(object_step(device, "status"), "ipAddress")).c_str(),
                    text_cell(object_step(source, "registeredName")).c_str()});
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
  std::string line;
  write_line(line, {"UUID", "name", "ipAddress", "source"});
  array_walk(selections,
             [&](const json_t* entry) { print_selection_row(configuration.get(), entry, line); });
}
