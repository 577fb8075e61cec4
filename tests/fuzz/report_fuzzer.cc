// Runs the whole report in-process on four documents cut from the fuzzer's
// input, with the library's fetches served from memory through its real
// loader, and its real look-ups. Any crash, hang, leak or sanitizer report is a finding.
//
// Input: settings, configuration, status and data store, in this order,
// separated by NUL bytes (a NUL can never be part of a JSON text). A part
// that is missing or does not parse is a document that cannot be had, as
// a missing file is for the real library.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "json_loader.h"
#include "report.h"
#include "velmarutils.h"

namespace {

std::string_view parts[4];

json_t* fetch(int which) {
  const std::string_view text = parts[which];
  if (text.data() == nullptr) return nullptr;
  return load_json(padded_text(text));
}

}  // namespace

extern "C" {

json_t* ipc_files_get_settings(void) { return fetch(0); }
json_t* ipc_files_get_configuration(void) { return fetch(1); }
json_t* ipc_files_get_status(void) { return fetch(2); }
json_t* ipc_files_get_data_store(void) { return fetch(3); }

int LLVMFuzzerInitialize(int*, char***) {
  // The report itself is not what is checked, and a terminal would slow the
  // run down to nothing. freopen hands back stdout itself, which stays the C
  // library's to close: there is no new owner to name.
  return std::freopen("/dev/null", "w", stdout) != nullptr ? 0 : 1;  // NOLINT(*-owning-memory)
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (auto& part : parts) {
    if (input.data() == nullptr) {
      part = {};
      continue;
    }
    const size_t end = input.find('\0');
    part = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  run_report();
  return 0;
}

}  // extern "C"
