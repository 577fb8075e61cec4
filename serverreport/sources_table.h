// The "Velmar Sources" section: every device's address and the table of the
// sources on it.
#ifndef SERVERREPORT_SOURCES_TABLE_H_
#define SERVERREPORT_SOURCES_TABLE_H_

void print_sources();

#endif  // SERVERREPORT_SOURCES_TABLE_H_
