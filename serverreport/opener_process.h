// The process that opens the report's documents, so that the report itself
// can be left unable to open anything.
#ifndef SERVERREPORT_OPENER_PROCESS_H_
#define SERVERREPORT_OPENER_PROCESS_H_

#include "sandbox_filter.h"

// What a library that can open its documents in another process offers
// (velmarutils.h).
struct opener_entry_points {
  int (*serve)(int socket);
  void (*open_through)(int socket);
};

// Starts the opener as a child of this process, which keeps this process's
// credentials, confines itself with build_opener_filter where `filtered`
// gives its settings (its own socket put in) and then serves until this
// process is gone; from then on this process's fetches ask it. Returns this
// process's end of the socket between them. Where no descriptor or task can
// be had, the report ends with the reason. Call it on the only thread.
struct opener_process {
  int socket;
  pid_t process;
};
opener_process start_opener(const opener_entry_points& library, const filter_settings* filtered);

// Lets the opener go and waits for it to end, so that it is not left for
// whichever process adopts orphans to reap (and counted against the user's
// tasks until then). Nothing where no opener was started.
void end_opener();

// Whether documents are asked of the opener, so that one that cannot be had
// for want of it ends the report.
bool opener_started();

#endif  // SERVERREPORT_OPENER_PROCESS_H_
