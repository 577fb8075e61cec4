// bench_floor: the document work velmar-serverreport cannot do without, and
// nothing else. Every fetch of the report is a parse here, the four printed
// documents are masked and written as the report writes them, and the two
// tables are left out: what the report takes beyond this is the cost of its
// tables, its look-ups and its own layers.
//
// The masks are the report's own lists, walked as the report walks them: a
// member the report comes to hide is hidden here too, so the two never do
// different work unnoticed, and the walk (a few splits of short paths, then
// the same jansson calls a hand-written mask would make) is nothing beside
// a parse.
//
// Fetches through our library, as the report does, so both pay the same for
// reading and parsing. Its output is the report's less the sections "Velmar
// Sources" and the scheduled sources.
#include <jansson.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "document_masks.h"
#include "heap_tuning.h"
#include "json_owner.h"
#include "velmarutils.h"

namespace {

// A floor that silently did less would flatter the report.
json_ref fetched(json_t* (*fetch)(), const char* what) {
  json_ref document(fetch());
  if (!document) {
    (void)std::fprintf(stderr, "bench_floor: no %s in $VELMAR_IPC_DIR\n", what);
    std::exit(1);
  }
  return document;
}

void print_header(const char* title) { std::printf("\n----- %s -----\n\n", title); }

void print_document(json_ref document) {
  const json_text text(json_dumps(document.get(), JSON_INDENT(2)));
  std::printf("%s\n", text ? text.get() : "(null)");
}

}  // namespace

int main() {
  // Unset, the library would read the host's own documents.
  const char* dir = std::getenv("VELMAR_IPC_DIR");
  if (dir == nullptr || *dir == '\0') {
    (void)std::fprintf(stderr, "bench_floor: VELMAR_IPC_DIR names no directory\n");
    return 2;
  }
  // The report's own set-up of the heap: its cost is the floor's too.
  tune_heap_for_document_trees();

  print_header("Velmar Settings");
  json_ref settings = fetched(ipc_files_get_settings, "settings");
  apply_masks(settings.get(), settings_masks);
  print_document(std::move(settings));

  print_header("Velmar Configuration");
  json_ref configuration = fetched(ipc_files_get_configuration, "configuration");
  apply_masks(configuration.get(), configuration_masks);
  print_document(std::move(configuration));

  print_header("Velmar Runtime");
  print_document(fetched(ipc_files_get_status, "status"));

  // The two tables fetch the configuration once each; the parse stays, one
  // configuration at a time, the tables go.
  for (int table = 0; table < 2; ++table) fetched(ipc_files_get_configuration, "configuration");

  print_header("Data store");
  json_ref data_store = fetched(ipc_files_get_data_store, "data store");
  apply_masks(data_store.get(), data_store_masks);
  print_document(std::move(data_store));

  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    (void)std::fprintf(stderr, "bench_floor: write error\n");
    return 1;
  }
  return 0;
}
