// Masks applied by changing the document in place, one after the other: how
// the report masked its documents before it masked them while writing, kept
// as what that masking must equal.
#ifndef SERVERREPORT_REFERENCE_IN_PLACE_MASKS_H_
#define SERVERREPORT_REFERENCE_IN_PLACE_MASKS_H_

#include <jansson.h>

#include <span>

#include "mask_entry.h"

// Applies the split path `components` (null-terminated, as g_strsplit makes
// it) to `value` and the values below it, in place, as mask_entry.h says.
// Keeps nothing of its arguments.
void mask_json_path(json_t* value, const char* const* components, const char* replacement);

// Applies `masks` to `document` in their order, in place.
void apply_masks(json_t* document, std::span<const mask_entry> masks);

#endif  // SERVERREPORT_REFERENCE_IN_PLACE_MASKS_H_
