// A stand-in for the utilities library that records every call, so tests can
// check which questions the report asks, in which order, of which document.
//
// Documents come from $VELMAR_IPC_DIR as with the real library. The answers
// of the look-ups come from double.json in the same directory:
//   {"schedulable": ["id", null, ...],            ids answered 1 (null: a null id)
//    "resources": {"sources": [["id", {...}], [null, {...}], ...], ...}}
// Calls are appended to $VELMAR_CALL_LOG, one line each; a configuration
// argument is written as conf#N, N counting the configuration fetches.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "json_ref.h"
#include "velmarutils.h"

namespace {

std::string document_path(const char* file_name) {
  const char* dir = std::getenv("VELMAR_IPC_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/" + file_name;
}

__attribute__((format(printf, 1, 2))) void log_call(const char* format, ...) {
  const char* path = std::getenv("VELMAR_CALL_LOG");
  if (path == nullptr) return;
  const std::unique_ptr<FILE, int (*)(FILE*)> log(std::fopen(path, "a"), std::fclose);
  if (!log) return;
  va_list arguments;
  va_start(arguments, format);
  (void)std::vfprintf(log.get(), format, arguments);
  va_end(arguments);
  (void)std::fputc('\n', log.get());
}

const char* shown(const char* text) { return text != nullptr ? text : "(null)"; }

json_t* load(const char* file_name) {
  return json_load_file(document_path(file_name).c_str(), JSON_DECODE_ANY, nullptr);
}

std::vector<const json_t*>& configurations() {
  static std::vector<const json_t*> fetched;
  return fetched;
}

std::string configuration_name(const json_t* configuration) {
  const auto& fetched = configurations();
  for (size_t i = fetched.size(); i-- > 0;)
    if (fetched[i] == configuration) return "conf#" + std::to_string(i + 1);
  return "conf#unknown";
}

// Read at the first look-up only, and once even when there is no file.
const json_t* answers() {
  static const json_ref held(load("double.json"));
  return held.get();
}

bool same_key(const json_t* key, const char* value) {
  if (value == nullptr) return json_is_null(key);
  return json_is_string(key) && std::strcmp(json_string_value(key), value) == 0;
}

}  // namespace

extern "C" {

json_t* ipc_files_get_settings(void) {
  log_call("ipc_files_get_settings");
  return load("settings.json");
}

json_t* ipc_files_get_configuration(void) {
  json_t* configuration = load("configuration.json");
  configurations().push_back(configuration);
  log_call("ipc_files_get_configuration -> conf#%zu%s", configurations().size(),
           configuration == nullptr ? " (none)" : "");
  return configuration;
}

json_t* ipc_files_get_status(void) {
  log_call("ipc_files_get_status");
  return load("status.json");
}

json_t* ipc_files_get_data_store(void) {
  log_call("ipc_files_get_data_store");
  return load("data-store.json");
}

json_t* util_conf_find_resource(json_t* configuration, const char* collection, const char* key,
                                const char* value) {
  log_call("util_conf_find_resource %s %s %s %s", configuration_name(configuration).c_str(),
           shown(collection), shown(key), shown(value));
  const json_t* entries = json_object_get(json_object_get(answers(), "resources"), collection);
  size_t index = 0;
  json_t* entry = nullptr;
  json_array_foreach(entries, index, entry) {
    if (same_key(json_array_get(entry, 0), value)) return json_array_get(entry, 1);
  }
  return nullptr;
}

int util_conf_source_is_schedulable(json_t* configuration, const char* source_id) {
  log_call("util_conf_source_is_schedulable %s %s", configuration_name(configuration).c_str(),
           shown(source_id));
  size_t index = 0;
  json_t* id = nullptr;
  json_array_foreach(json_object_get(answers(), "schedulable"), index, id) {
    if (same_key(id, source_id)) return 1;
  }
  return 0;
}

}  // extern "C"
