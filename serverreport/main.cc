// velmar-serverreport: one plain-text report of a Velmar installation. It
// takes no arguments and ignores any it is given.
#include "report.h"

int main() { return run_report(); }
