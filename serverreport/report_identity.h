// The identity the report reads and parses documents with, once another
// process opens them.
#ifndef SERVERREPORT_REPORT_IDENTITY_H_
#define SERVERREPORT_REPORT_IDENTITY_H_

// Leaves the process nothing worth taking over: where it may (root, or with
// CAP_SETUID and CAP_SETGID), the user and group 65534 and no supplementary
// groups; no capabilities, ambient ones included; not dumpable, so that no
// other process of that user can trace it or read its memory. Call it on
// the only thread, after the opener has started.
void drop_report_identity();

#endif  // SERVERREPORT_REPORT_IDENTITY_H_
