// The whole report: its six sections, in their order.
#ifndef SERVERREPORT_REPORT_H_
#define SERVERREPORT_REPORT_H_

// Writes the report to standard output through whichever utilities library
// the program is linked with. Returns the exit status (see finish_output).
int run_report();

#endif  // SERVERREPORT_REPORT_H_
