// bench_fetch_one: one fetch of the data store and nothing else, so that its
// peak memory is what loading one document takes. Built twice: with the
// library's loader, and with json_loadb alone in its place (loadb_loader.cc).
// Jansson keeps its default allocator, as in any caller without a fatal one.
// Exits 0 when the document was had, 1 when not.
#include <jansson.h>

#include "velmarutils.h"

int main() {
  json_t* document = ipc_files_get_data_store();
  const bool loaded = document != nullptr;
  json_decref(document);
  return loaded ? 0 : 1;
}
