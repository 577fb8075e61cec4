// The report confines itself before it fetches a document: from then on, a
// parser taken over by a hostile document is held to the calls of
// sandbox_filter.h.
#ifndef SERVERREPORT_SANDBOX_H_
#define SERVERREPORT_SANDBOX_H_

// Installs the filter on the whole process when the loaded utilities library
// declares that its calls keep within the list (another library, the
// server's own among them, may need others, and runs unconfined, as where
// the kernel, an emulator or valgrind cannot install a filter). From then
// on, a call off the list ends the process with exit status 1 and one line,
// "velmar-serverreport: the sandbox refused system call N". Returns whether
// the process is confined. Call it once, on the only thread.
bool confine_report();

#endif  // SERVERREPORT_SANDBOX_H_
