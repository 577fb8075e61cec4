// Runs the whole report in-process on four documents cut from the fuzzer's
// input, with the library's fetches served from memory through its real
// loader, and its real look-ups. Any crash, hang, leak or sanitizer report is a finding,
// and so is a report that holds a character a document could steer a terminal with.
//
// Input: settings, configuration, status and data store, in this order,
// separated by NUL bytes (a NUL can never be part of a JSON text). A part
// that is missing or does not parse is a document that cannot be had, as
// a missing file is for the real library.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The report as written, kept in memory.
char* written = nullptr;
size_t written_size = 0;

// The characters no report may hold raw, but for the line breaks of its own
// layout.
bool may_steer_a_terminal(char32_t c) {
  return (c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Decodes UTF-8 on its own, apart from the escaping under test; a byte that
// begins no character is passed over.
bool holds_a_raw_control(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lengths of ASCII, a continuation byte on its own, and the leads of
    // two, three and four bytes.
    const size_t length = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 0 || i + length > text.size()) {
      ++i;
      continue;
    }
    char32_t c = length == 1 ? lead : lead & (0x7FU >> length);
    for (size_t k = 1; k < length; ++k)
      c = (c << 6U) | (static_cast<unsigned char>(text[i + k]) & 0x3FU);
    if (may_steer_a_terminal(c)) return true;
    i += length;
  }
  return false;
}

}  // namespace

extern "C" {

json_t* ipc_files_get_settings(void) { return fetch(0); }
json_t* ipc_files_get_configuration(void) { return fetch(1); }
json_t* ipc_files_get_status(void) { return fetch(2); }
json_t* ipc_files_get_data_store(void) { return fetch(3); }

int LLVMFuzzerInitialize(int*, char***) {
  // The report goes to memory, to be read after each run. The stream stays
  // open for the whole session, as standard output would.
  stdout = open_memstream(&written, &written_size);  // NOLINT(*-owning-memory)
  return stdout != nullptr ? 0 : 1;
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
  if (holds_a_raw_control(std::string_view(written, written_size))) std::abort();
  // The next run writes from the start, with no error left over from this
  // one. A stream that cannot go back would mix two runs' reports.
  if (std::fseek(stdout, 0, SEEK_SET) != 0) std::abort();
  std::clearerr(stdout);
  return 0;
}

}  // extern "C"
