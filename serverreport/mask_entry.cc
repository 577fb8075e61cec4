/*
 * Splits a mask's path without a limit on the pieces; an empty path gives an empty vector.
 */
#include "mask_entry.h"

#include <glib.h>

string_vector mask_components(const mask_entry& mask) {
  return string_vector(g_strsplit(mask.path, "/", 0));
}
