// velmar-serverreport: one plain-text report of a Velmar installation.
#include "document_sections.h"
#include "output.h"
#include "scheduled_sources_table.h"
#include "sources_table.h"

int main() {
  print_settings();
  print_configuration();
  print_runtime();
  print_sources();
  print_scheduled_sources();
  print_data_store();
  return finish_output();
}
