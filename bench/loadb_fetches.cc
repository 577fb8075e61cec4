// The four fetches as the library made them before its fast loader: the same
// file reading, then json_loadb alone. Linked into the floor instead of our
// library, it shows what time and memory the fast loader saves.
#include <cstdlib>
#include <string>

#include "document_file.h"
#include "velmarutils.h"

namespace {

json_t* load_document(const char* file_name) {
  const char* dir = std::getenv("VELMAR_IPC_DIR");
  const std::string path = std::string(dir != nullptr ? dir : "") + '/' + file_name;
  padded_text contents;
  if (!read_regular_file(path.c_str(), &contents)) return nullptr;
  json_error_t error;
  return json_loadb(contents.text().data(), contents.text().size(), JSON_DECODE_ANY, &error);
}

}  // namespace

extern "C" {

json_t* ipc_files_get_settings(void) { return load_document("settings.json"); }
json_t* ipc_files_get_configuration(void) { return load_document("configuration.json"); }
json_t* ipc_files_get_status(void) { return load_document("status.json"); }
json_t* ipc_files_get_data_store(void) { return load_document("data-store.json"); }

}  // extern "C"
