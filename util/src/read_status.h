// What came of trying to read a document.
#ifndef VELMARUTILS_READ_STATUS_H_
#define VELMARUTILS_READ_STATUS_H_

#include <cerrno>

// 0: the document was read; not_a_document: there is none to be had (absent,
// refused or unreadable); any other value: the errno of a resource the
// process ran out of, which must not pass for a missing document.
constexpr int document_read = 0;
constexpr int not_a_document = -1;
// The process that opens this one's documents is gone: whatever the report
// still printed would pass a document off as missing.
constexpr int opener_lost = EPIPE;

// The status of a call that failed with `error`.
inline int status_of_failure(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM ? error : not_a_document;
}

#endif  // VELMARUTILS_READ_STATUS_H_
