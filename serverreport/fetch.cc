/*
 * Runs one fetch with errno cleared first, so that a stale ENOMEM cannot make a missing document
 * fatal.
 */
#include "fetch.h"

#include <cerrno>

#include "out_of_memory.h"

json_ref fetch_document(json_t* (*fetch)()) {
  errno = 0;
  json_ref document(fetch());
  const int error = errno;
  if (!document && (error == EMFILE || error == ENFILE || error == ENOMEM)) die_for_want_of(error);
  return document;
}
