#include "sources_table.h"

#include <velmarutils.h>

#include <string>
#include <vector>

#include "config_reading.h"
#include "fetch.h"
#include "output.h"
#include "printable_text.h"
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
  const std::string headings = heading_line();
  array_walk(devices, [&](const json_t* device) {
    print_out("\nSources on the device with ip: %s\n\n",
              text_cell(object_step(object_step(device, "status"), "ipAddress")).c_str());
    write_out(headings.data(), headings.size());
    const std::vector<size_t>& on_device = sources.on_device(as_text(object_step(device, "id")));
    for (size_t at = 0; at < on_device.size(); ++at) {
      // The ids lie in the document, far apart: the one a few rows on is
      // asked for while this one is answered.
      constexpr size_t rows_ahead = 8;
      if (at + rows_ahead < on_device.size())
        __builtin_prefetch(rows.id(on_device[at + rows_ahead]));
      const size_t row = on_device[at];
      rows.print(row, util_conf_source_is_schedulable(configuration.get(), rows.id(row)) != 0);
    }
  });
}
