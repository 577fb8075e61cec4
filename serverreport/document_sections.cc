#include "document_sections.h"

#include <velmarutils.h>

#include "document_masks.h"
#include "fetch.h"
#include "masked_document.h"
#include "output.h"

namespace {

// Settings and configuration always show their header line, so that their
// absence shows in the report.
void print_header_first(const char* title, json_t* (*fetch)(), std::span<const mask_entry> masks) {
  print_section_header(title);
  json_ref document = fetch_document(fetch);
  if (document) print_masked_document(document.get(), masks);
}

// Runtime and data store leave no trace when they cannot be had.
void print_fetch_first(const char* title, json_t* (*fetch)(), std::span<const mask_entry> masks) {
  json_ref document = fetch_document(fetch);
  if (!document) return;
  print_section_header(title);
  print_masked_document(document.get(), masks);
}

}  // namespace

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
