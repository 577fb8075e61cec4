#include "sources_table.h"

#include <velmarutils.h>

#include "config_reading.h"
#include "output.h"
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
  const json_text action_activated =
      as_json_text(object_step(object_step(source, "activationSettings"), "actionActivated"));
  const bool schedulable =
      util_conf_source_is_schedulable(configuration, as_text(object_step(source, "id"))) != 0;
  const json_text gain_offset = as_json_text(object_step(source, "gainOffset"));
  print_out("%-30s %-8lld %-10s %-15s %-15s %-18s %-15s %-15s %15s\n",
            shown(as_text(object_step(source, "registeredName"))),
            static_cast<long long>(as_integer(object_step(source, "port"))),
            truth_word(as_truth(object_step(source, "enabled"))),
            shown(as_text(object_step(source, "latency"))),
            shown(as_text(object_step(source, "soundProfile"))),
            shown(as_text(object_step(source, "class"))), shown(gain_offset.get()),
            truth_word(schedulable), shown(action_activated.get()));
}

}  // namespace

void print_sources() {
  const json_ref configuration(ipc_files_get_configuration());
  if (!configuration) return;
  print_section_header("Velmar Sources");

  const json_t* public_part = object_step(configuration.get(), "public");
  // Grouped once rather than walked again for every device; the rows, their
  // order and the questions asked are those of that walk.
  const sources_index sources(object_step(public_part, "sources"));
  array_walk(object_step(public_part, "devices"), [&](const json_t* device) {
    print_out("\nSources on the device with ip: %s\n\n",
              shown(as_text(object_step(object_step(device, "status"), "ipAddress"))));
    print_column_header();
    for (const json_t* source : sources.on_device(as_text(object_step(device, "id"))))
      print_source_row(configuration.get(), source);
  });
}
