#include "fetch.h"

#include <cerrno>

#include "opener_process.h"
#include "out_of_memory.h"

json_ref fetch_document(json_t* (*fetch)()) {
  errno = 0;
  json_ref document(fetch());
  const int error = errno;
  if (!document && (error == EMFILE || error == ENFILE || error == ENOMEM)) die_for_want_of(error);
  // Our library's word that the process opening its documents is gone; any
  // other library's EPIPE is its own affair.
  if (!document && error == EPIPE && opener_started()) die_opener_lost();
  return document;
}
