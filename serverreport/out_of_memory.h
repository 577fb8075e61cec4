// Running out of memory ends the report in one place: no caller, and no
// library's own out-of-memory path, ever sees a null allocation, so a document
// can never read as missing, or a mask go unapplied, for want of memory.
#ifndef SERVERREPORT_OUT_OF_MEMORY_H_
#define SERVERREPORT_OUT_OF_MEMORY_H_

// Says "velmar-serverreport: out of memory" on standard error and ends the
// process with exit status 1. What the report wrote so far is dropped.
[[noreturn]] void die_out_of_memory() noexcept;

// Says "velmar-serverreport: " and what strerror says of `error` on standard
// error and ends the process as die_out_of_memory does: the process ran out
// of something it needs (descriptors, memory) where nothing stands in.
[[noreturn]] void die_for_want_of(int error) noexcept;

// Says "velmar-serverreport: the document opener is gone" and ends the
// process as die_out_of_memory does: the process that opens the documents
// was killed or ran out of memory, and a fetch would pass a document off as
// missing.
[[noreturn]] void die_opener_lost() noexcept;

// Makes every jansson allocation, and every C++ allocation, end the process
// through die_out_of_memory where it would fail. jansson's allocation
// functions are process-wide, so this covers the documents that the utilities
// library parses in our process, whichever library it is. Call it before the
// first document is fetched.
void make_out_of_memory_fatal();

#endif  // SERVERREPORT_OUT_OF_MEMORY_H_
