#include "fetch.h"

#include <cerrno>

#include "opener_process.h"
#include "out_of_memory.h"

namespace {

// The program's one word on which reasons a library gives for a missing
// document end the report instead: the process ran out of descriptors or
// memory, or our library's opener is gone. Any other library's EPIPE is its
// own affair, and any other errno leaves the document missing.
void end_report_on(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
      die_for_want_of(error);
    case EPIPE:
      if (opener_started()) die_opener_lost();
      return;
    default:
      return;
  }
}

}  // namespace

json_ref fetch_document(json_t* (*fetch)()) {
  errno = 0;
  json_ref document(fetch());
  if (!document) end_report_on(errno);
  return document;
}
