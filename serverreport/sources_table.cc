#include "sources_table.h"

#include <velmarutils.h>

#include "config_reading.h"
#include "fetch.h"
#include "output.h"
#include "printable_text.h"
#include "sources_index.h"

namespace {

const char* truth_word(bool value) { return value ? "true" : "false"; }

// The first column is headed "sourceId" but shows the registered name: the
// name is what a reader recognises, the id only serves the schedulable
// question.
void print_column_header() {
  print_out("%-30s %-8s %-10s %-15s %-15s %-18s %-15s %-15s %15s\n", "sourceId", "port", "enabled",
            "latency", "soundProfile", "class", "gainOffset", "schedulable", "actionActivated");
}

void print_source_row(json_t* configuration, const json_t* source) {
  const printable_text action_activated =
      json_cell(object_step(object_step(source, "activationSettings"), "actionActivated"));
  const bool schedulable =
      util_conf_source_is_schedulable(configuration, as_text(object_step(source, "id"))) != 0;
  const printable_text gain_offset = json_cell(object_step(source, "gainOffset"));
  print_out("%-30s %-8lld %-10s %-15s %-15s %-18s %-15s %-15s %15s\n",
            text_cell(object_step(source, "registeredName")).c_str(),
            static_cast<long long>(as_integer(object_step(source, "port"))),
            truth_word(as_truth(object_step(source, "enabled"))),
            text_cell(object_step(source, "latency")).c_str(),
            text_cell(object_step(source, "soundProfile")).c_str(),
            text_cell(object_step(source, "class")).c_str(), gain_offset.c_str(),
            truth_word(schedulable), action_activated.c_str());
}

}  // namespace

void print_sources() {
  const json_ref configuration = fetch_document(ipc_files_get_configuration);
  if (!configuration) return;
  print_section_header("Velmar Sources");

  const json_t* public_part = object_step(configuration.get(), "public");
  // Grouped once rather than walked again for every device; the rows, their
  // order and the questions asked are those of that walk.
  const sources_index sources(object_step(public_part, "sources"));
  array_walk(object_step(public_part, "devices"), [&](const json_t* device) {
    print_out("\nSources on the device with ip: %s\n\n",
              text_cell(object_step(object_step(device, "status"), "ipAddress")).c_str());
    print_column_header();
    for (const json_t* source : sources.on_device(as_text(object_step(device, "id"))))
      print_source_row(configuration.get(), source);
  });
}
