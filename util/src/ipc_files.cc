// The four document fetches: each reads its file anew, so no two callers
// ever share a document.
#include <cstdlib>
#include <utility>

#include "c_boundary.h"
#include "document_directory.h"
#include "json_loader.h"
#include "velmarutils.h"

#ifndef VELMAR_DEFAULT_IPC_DIR
#define VELMAR_DEFAULT_IPC_DIR "/run/velmar"
#endif

namespace {

const char* document_directory() {
  const char* dir = std::getenv("VELMAR_IPC_DIR");
  return dir == nullptr || *dir == '\0' ? VELMAR_DEFAULT_IPC_DIR : dir;
}

json_t* load_document(const char* file_name) {
  return without_exceptions(
      [file_name]() -> json_t* {
        padded_text contents;
        if (!read_document(document_directory(), file_name, &contents)) return nullptr;
        return load_json(std::move(contents));
      },
      static_cast<json_t*>(nullptr));
}

}  // namespace

extern "C" {

json_t* ipc_files_get_settings(void) { return load_document("settings.json"); }
json_t* ipc_files_get_configuration(void) { return load_document("configuration.json"); }
json_t* ipc_files_get_status(void) { return load_document("status.json"); }
json_t* ipc_files_get_data_store(void) { return load_document("data-store.json"); }

}  // extern "C"
