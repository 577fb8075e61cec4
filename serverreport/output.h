// Everything the report writes goes through standard output, in call order.
#ifndef SERVERREPORT_OUTPUT_H_
#define SERVERREPORT_OUTPUT_H_

#include <cstddef>
#include <string>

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

// A table's lines, gathered and written a block at a time: a stdio call for
// every part of every line would cost more than making the line.
class gathered_lines {
 public:
  gathered_lines() { text_.reserve(block_bytes + block_bytes / 4); }
  gathered_lines(const gathered_lines&) = delete;
  gathered_lines& operator=(const gathered_lines&) = delete;
  gathered_lines(gathered_lines&&) = delete;
  gathered_lines& operator=(gathered_lines&&) = delete;
  // Writes what is still gathered.
  ~gathered_lines() { write(); }

  // The text gathered so far, to append to.
  std::string& text() { return text_; }
  // Writes the text once it fills a block.
  void write_when_full() {
    if (text_.size() >= block_bytes) write();
  }

 private:
  static constexpr size_t block_bytes = size_t{32} << 10;

  void write() {
    write_out(text_.data(), text_.size());
    text_.clear();
  }

  std::string text_;
};

// The line that opens every section that writes anything.
void print_section_header(const char* title);

// The text to print for a text that may be absent. A text from a document
// is escaped as well (text_escape.h) before it is printed.
inline const char* shown(const char* text) { return text != nullptr ? text : "(null)"; }

// Flushes standard output. Returns the exit status of the program: 0, or 1
// after saying on standard error that the report could not be written whole.
int finish_output();

#endif  // SERVERREPORT_OUTPUT_H_
