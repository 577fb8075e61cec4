// The section of the source selections the audio scheduler may use.
#ifndef SERVERREPORT_SCHEDULED_SOURCES_TABLE_H_
#define SERVERREPORT_SCHEDULED_SOURCES_TABLE_H_

void print_scheduled_sources();

#endif  // SERVERREPORT_SCHEDULED_SOURCES_TABLE_H_
