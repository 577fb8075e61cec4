#include "output.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// The errno of the first write that failed; the stream's error flag alone
// would not say why.
int first_write_error = 0;

void note_write_error() {
  if (first_write_error == 0) first_write_error = errno != 0 ? errno : EIO;
}
}  // namespace

void make_file_size_limit_a_write_error() { (void)std::signal(SIGXFSZ, SIG_IGN); }

void print_out(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  errno = 0;
  if (std::vprintf(format, arguments) < 0) note_write_error();
  va_end(arguments);
}

void write_out(const char* text, size_t size) {
  errno = 0;
  if (std::fwrite(text, 1, size, stdout) != size) note_write_error();
}

void print_section_header(const char* title) { print_out("\n----- %s -----\n\n", shown(title)); }

int finish_output() {
  // A report cut short by a full disk or a broken file must not pass for a
  // whole one.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) note_write_error();
  if (first_write_error == 0) return 0;
  // Nothing more can be done should this line fail as well.
  (void)std::fprintf(stderr, "velmar-serverreport: write error: %s\n",
                     std::strerror(first_write_error));
  return 1;
}
