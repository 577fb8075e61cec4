// Mask paths: how the report names the members it deletes or hides.
#ifndef SERVERREPORT_MASK_ENTRY_H_
#define SERVERREPORT_MASK_ENTRY_H_

#include "json_owner.h"

// A path of member names from a document's root, split at every "/"; a
// component that begins with "*" stands for every child object of the value
// it is applied to (the values of an object's members, the elements of an
// array). The last component names the member to change: it is deleted when
// `replacement` is null, else set to a string holding `replacement`, in its
// place where it is present and added at the end where it is missing. Where
// that string cannot be set (it is not UTF-8), the member is deleted: a
// masked value never stays. A path that leads nowhere changes nothing and
// creates nothing on the way.
//
// A list of masks is applied in its order, each to the document that the
// ones before it left: a member that one has replaced or deleted is not
// entered by the next, and one deleted and then set comes back at the end.
struct mask_entry {
  const char* path;
  const char* replacement;
};

// A mask's path split into its components, null-terminated.
string_vector mask_components(const mask_entry& mask);

#endif  // SERVERREPORT_MASK_ENTRY_H_
