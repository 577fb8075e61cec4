#include "document_sections.h"

#include <velmarutils.h>

#include "document_masks.h"
#include "escaped_blocks.h"
#include "fetch.h"
#include "output.h"

namespace {

// Settings and configuration always show their header line, so that their
// absence shows in the report.
void print_header_first(const char* title, json_t* (*fetch)(), std::span<const mask_entry> masks) {
  print_section_header(title);
  json_ref document = fetch_document(fetch);
  if (document) print_masked_document(std::move(document), masks);
}

// Runtime and data store leave no trace when they cannot be had.
void print_fetch_first(const char* title, json_t* (*fetch)(), std::span<const mask_entry> masks) {
  json_ref document = fetch_document(fetch);
  if (!document) return;
  print_section_header(title);
  print_masked_document(std::move(document), masks);
}

}  // namespace

void print_masked_document(json_ref document, std::span<const mask_entry> masks) {
  apply_masks(document.get(), masks);
  escaped_blocks text(write_out);
  if (json_dump_callback(document.get(), escaped_blocks::append, &text, JSON_INDENT(2)) == 0) {
    text.finish();
    print_out("\n");
    return;
  }
  // Only an object or an array is dumped. A document that fails part-way (a
  // string that is not UTF-8, a document that holds itself: none that a
  // parser makes) has had its first blocks written already; what was dumped
  // of it stays, and the line that says it could not be had follows.
  if (text.handed_over()) {
    text.finish();
    print_out("\n");
  }
  print_out("%s\n", shown(nullptr));
}

void print_settings() {
  print_header_first("Velmar Settings", ipc_files_get_settings, settings_masks);
}

void print_configuration() {
  print_header_first("Velmar Configuration", ipc_files_get_configuration, configuration_masks);
}

void print_runtime() { print_fetch_first("Velmar Runtime", ipc_files_get_status, {}); }

void print_data_store() {
  print_fetch_first("Data store", ipc_files_get_data_store, data_store_masks);
}
