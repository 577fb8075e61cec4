// Mask paths: how the report names the members it deletes or hides.
#ifndef SERVERREPORT_MASK_PATH_H_
#define SERVERREPORT_MASK_PATH_H_

#include <jansson.h>

// A path of member names from a document's root, split at every "/"; a
// component that begins with "*" stands for every child object of the value
// it is applied to. The last component names the member to change: it is
// deleted when `replacement` is null, else set to a string holding
// `replacement`, added at the end where it was missing. Where that string
// cannot be set, the member is deleted: a masked value never stays.
struct mask_entry {
  const char* path;
  const char* replacement;
};

// Applies the split path `components` (null-terminated, as g_strsplit makes
// it) to `value` and the values below it, in place. A path that leads nowhere
// changes nothing and creates nothing on the way. Keeps nothing of its
// arguments.
void mask_json_path(json_t* value, const char* const* components, const char* replacement);

#endif  // SERVERREPORT_MASK_PATH_H_
