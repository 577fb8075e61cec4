// The four sections that print a whole document, masked.
#ifndef SERVERREPORT_DOCUMENT_SECTIONS_H_
#define SERVERREPORT_DOCUMENT_SECTIONS_H_

#include <span>

#include "json_owner.h"
#include "mask_path.h"

// Applies `masks` to the document in order, prints it at indent 2 followed
// by a newline ("(null)" where it cannot be serialised), and releases it.
void print_masked_document(json_ref document, std::span<const mask_entry> masks);

void print_settings();
void print_configuration();
void print_runtime();
void print_data_store();

#endif  // SERVERREPORT_DOCUMENT_SECTIONS_H_
