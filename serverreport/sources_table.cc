#include "sources_table.h"

#include <velmarutils.h>

#include <span>
#include <string>

#include "cell_fill.h"
#include "config_reading.h"
#include "fetch.h"
#include "output.h"
#include "source_columns.h"
#include "source_rows.h"
#include "sources_index.h"

void print_sources() {
  const json_ref configuration = fetch_document(ipc_files_get_configuration);
  if (!configuration) return;
  print_section_header("Velmar Sources");

  const json_t* public_part = object_step(configuration.get(), "public");
  // Every row is written once, in the order the sources stand in, and grouped
  // by device; a device's walk then prints its rows and asks, row by row, the
  // questions that walking all sources for each device would ask.
  const json_t* devices = object_step(public_part, "devices");
  sources_index sources(devices);
  const source_rows rows(object_step(public_part, "sources"), sources);
  const std::span<const size_t> listed = sources.listed_rows();
  const std::string headings = heading_line();
  gathered_lines out;
  array_walk(devices, [&](const json_t* device) {
    std::string& text = out.text();
    text += "\nSources on the device with ip: ";
    append_text(text, object_step(object_step(device, "status"), "ipAddress"));
    text += "\n\n";
    text += headings;
    const std::span<const size_t> on_device = sources.on_device(as_text(object_step(device, "id")));
    // The device's rows lie in the list of all, where a look ahead runs on
    // past them into the next device's.
    const size_t first =
        on_device.empty() ? 0 : static_cast<size_t>(on_device.data() - listed.data());
    for (size_t at = first; at < first + on_device.size(); ++at) {
      // A device's rows lie far apart: what a few rows on will read is asked
      // for while this row is answered.
      constexpr size_t rows_ahead = 8;
      if (at + 2 * rows_ahead < listed.size()) rows.prefetch_place(listed[at + 2 * rows_ahead]);
      if (at + rows_ahead < listed.size()) rows.prefetch_text(listed[at + rows_ahead]);
      const size_t row = listed[at];
      rows.append(out.text(), row,
                  util_conf_source_is_schedulable(configuration.get(), rows.id(row)) != 0);
      out.write_when_full();
    }
  });
}
