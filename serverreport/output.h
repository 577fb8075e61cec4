// Everything the report writes goes through standard output, in call order.
#ifndef SERVERREPORT_OUTPUT_H_
#define SERVERREPORT_OUTPUT_H_

#include <cstddef>

// Makes a write beyond the process's file-size limit fail with EFBIG, to be
// reported as any other write error, rather than end the process by SIGXFSZ
// with nothing said. Call it before anything is written.
void make_file_size_limit_a_write_error();

// Formatted print to standard output. Write errors are caught once, at the
// end, by finish_output.
void print_out(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes `size` bytes to standard output as they are; write errors are
// caught as print_out's.
void write_out(const char* text, size_t size);

// The line that opens every section that writes anything.
void print_section_header(const char* title);

// The text to print for a text that may be absent. A text from a document
// is printed through printable_text (printable_text.h) instead, which does
// this and escapes it in one step.
inline const char* shown(const char* text) { return text != nullptr ? text : "(null)"; }

// Flushes standard output. Returns the exit status of the program: 0, or 1
// after saying on standard error that the report could not be written whole.
int finish_output();

#endif  // SERVERREPORT_OUTPUT_H_
