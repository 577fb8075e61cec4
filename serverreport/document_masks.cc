/*
 * Splits each mask's path at its slashes, "Orvanthe/analytics/uid" into three components, and
 * hands them to mask_json_path in list order.
 */
#include "document_masks.h"

#include <glib.h>

string_vector mask_components(const mask_entry& mask) {
  return string_vector(g_strsplit(mask.path, "/", 0));
}

void apply_masks(json_t* document, std::span<const mask_entry> masks) {
  for (const mask_entry& mask : masks) {
    const string_vector components = mask_components(mask);
    mask_json_path(document, components.get(), mask.replacement);
  }
}
