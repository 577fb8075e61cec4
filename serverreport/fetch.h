// One fetch through the utilities library, where a failure of the process
// itself ends the report rather than pass for a missing document.
#ifndef SERVERREPORT_FETCH_H_
#define SERVERREPORT_FETCH_H_

#include <jansson.h>

#include "json_owner.h"

// What `fetch` gives. Where it gives nothing and says through errno that
// the process ran out of descriptors or memory (EMFILE, ENFILE, ENOMEM), the
// report ends through die_for_want_of. A library that leaves errno alone,
// or sets it to anything else, keeps a missing document missing.
json_ref fetch_document(json_t* (*fetch)());

#endif  // SERVERREPORT_FETCH_H_
