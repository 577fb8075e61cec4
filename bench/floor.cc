// bench_floor: the document work velmar-serverreport cannot do without, and
// nothing else. Every fetch of the report is a parse here, the four printed
// documents are masked and written as the report writes them, and the two
// tables are left out: what the report takes beyond this is the cost of its
// tables, its look-ups and its own layers.
//
// The documents go through the report's own writer with its own mask lists:
// a member the report comes to hide is hidden here too, and every byte is
// escaped as the report escapes it, so the two never do different work
// unnoticed. Nothing cheaper writes a document the way the report must.
//
// Fetches through our library, as the report does, so both pay the same for
// reading and parsing. Its output is the report's less the sections "Velmar
// Sources" and the scheduled sources.
#include <jansson.h>

#include <cstdio>
#include <cstdlib>

#include "document_masks.h"
#include "heap_tuning.h"
#include "json_owner.h"
#include "masked_document.h"
#include "out_of_memory.h"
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

}  // namespace

int main() {
  // Unset, the library would read the host's own documents.
  const char* dir = std::getenv("VELMAR_IPC_DIR");
  if (dir == nullptr || *dir == '\0') {
    (void)std::fprintf(stderr, "bench_floor: VELMAR_IPC_DIR names no directory\n");
    return 2;
  }
  // The report's own set-up of the heap, and its watch on every allocation
  // that a fetch makes (no library may see one fail and pass a document off
  // as missing): their cost is the floor's too.
  tune_heap_for_document_trees();
  make_out_of_memory_fatal();

  print_header("Velmar Settings");
  print_masked_document(fetched(ipc_files_get_settings, "settings").get(), settings_masks);

  print_header("Velmar Configuration");
  print_masked_document(fetched(ipc_files_get_configuration, "configuration").get(),
                        configuration_masks);

  print_header("Velmar Runtime");
  print_masked_document(fetched(ipc_files_get_status, "status").get(), {});

  // The two tables fetch the configuration once each; the parse stays, one
  // configuration at a time, the tables go.
  for (int table = 0; table < 2; ++table) fetched(ipc_files_get_configuration, "configuration");

  print_header("Data store");
  print_masked_document(fetched(ipc_files_get_data_store, "data store").get(), data_store_masks);

  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    (void)std::fprintf(stderr, "bench_floor: write error\n");
    return 1;
  }
  return 0;
}
