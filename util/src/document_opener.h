// Documents opened by another process: a process that parses what others
// write need not be able to open anything itself.
#ifndef VELMARUTILS_DOCUMENT_OPENER_H_
#define VELMARUTILS_DOCUMENT_OPENER_H_

#include "file_descriptor.h"

// Answers, until the other end of `socket` (a SOCK_SEQPACKET socket) is
// closed, each request for a document by its number with the descriptor
// open_document gives for it in the directory that `directory` names at
// that moment. Only the library's four names can be asked for. Returns 0
// once the other end is gone, -1 where the socket fails.
int serve_document_openings(int socket, const char* (*directory)());

// From now on, this process's documents are opened by the process at the
// other end of `socket`, which serves them with serve_document_openings.
void open_documents_through(int socket);

// Whether documents are opened by another process.
bool documents_opened_elsewhere();

// The descriptor of the document `name`, opened by the other process. A
// read_status; opener_lost where that process is gone.
int open_elsewhere(const char* name, file_descriptor* opened);

#endif  // VELMARUTILS_DOCUMENT_OPENER_H_
