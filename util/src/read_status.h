// What came of trying to read a document.
#ifndef VELMARUTILS_READ_STATUS_H_
#define VELMARUTILS_READ_STATUS_H_

#include <cerrno>

// 0: the document was read; not_a_document: there is none to be had (absent,
// refused or unreadable); any other value: an errno the caller of a fetch is
// told of, which must not pass for a missing document.
constexpr int document_read = 0;
constexpr int not_a_document = -1;
// The process that opens this one's documents is gone: whatever the report
// still printed would pass a document off as missing.
constexpr int opener_lost = EPIPE;

// The status of a call that failed with `error`. The library's one word on
// which failures are the process running out of descriptors or memory,
// rather than a missing document: every read, open and walk decides here.
inline int status_of_failure(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM ? error : not_a_document;
}

// The errno a fetch that came to `status` sets, or 0 where it leaves errno
// as it found it.
inline int error_told(int status) { return status > 0 ? status : 0; }

#endif  // VELMARUTILS_READ_STATUS_H_
