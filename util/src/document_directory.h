// Which files of the document directory count as its documents.
#ifndef VELMARUTILS_DOCUMENT_DIRECTORY_H_
#define VELMARUTILS_DOCUMENT_DIRECTORY_H_

#include "padded_text.h"

// The contents of the document `name` in `directory` (links in its path
// followed): a regular file that `name` leads to, links followed too. Where
// the directory belongs to a user other than root, only a file of that user
// counts, wherever it lies; a directory of root's is trusted, whoever owns
// the files it leads to. False when there is no such document.
bool read_document(const char* directory, const char* name, padded_text* contents);

#endif  // VELMARUTILS_DOCUMENT_DIRECTORY_H_
