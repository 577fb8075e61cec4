// One fetch through the utilities library, where a failure of the process
// itself ends the report rather than pass for a missing document.
#ifndef SERVERREPORT_FETCH_H_
#define SERVERREPORT_FETCH_H_

#include <jansson.h>

#include "json_owner.h"

// What `fetch` gives. Where it gives nothing and says through errno that
// the process ran out of descriptors or memory, the report ends through
// die_for_want_of, and where our library says its opener is gone, through
// die_opener_lost (fetch.cc has the list). A library that leaves errno
// alone, or sets it to anything else, keeps a missing document missing.
json_ref fetch_document(json_t* (*fetch)());

#endif  // SERVERREPORT_FETCH_H_
