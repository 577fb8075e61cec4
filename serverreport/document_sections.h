// The four sections that print a whole document, masked.
#ifndef SERVERREPORT_DOCUMENT_SECTIONS_H_
#define SERVERREPORT_DOCUMENT_SECTIONS_H_

void print_settings();
void print_configuration();
void print_runtime();
void print_data_store();

#endif  // SERVERREPORT_DOCUMENT_SECTIONS_H_
