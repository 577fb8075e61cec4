#include "report.h"

#include "document_sections.h"
#include "output.h"
#include "scheduled_sources_table.h"
#include "sources_table.h"

int run_report() {
  // Each section fetches, prints and releases its own document, whatever the
  // sections before it found.
  print_settings();
  print_configuration();
  print_runtime();
  print_sources();
  print_scheduled_sources();
  print_data_store();
  return finish_output();
}
