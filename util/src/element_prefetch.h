// Asking memory for an array's element before it is read. The library
// builds a tree in its document's order, so an element's values lie in the
// heap between the element's own address and the next element's: asking for
// all of those lines at once turns a chain of waits, one for each value
// reached through the one before, into one wait. The report reads its
// configuration through the same rule, whichever library built the tree.
//
// A prefetch is a hint that never reads or faults. Where the next element
// lies before this one or far beyond it, the tree was built some other way,
// and only the element's first line is asked for.
#ifndef VELMARUTILS_ELEMENT_PREFETCH_H_
#define VELMARUTILS_ELEMENT_PREFETCH_H_

#include <jansson.h>

#include <cstddef>
#include <cstdint>

// An element of a configuration's collections takes a few hundred bytes to a
// kilobyte or two of the heap; more than a page is not one element's.
inline constexpr std::uintptr_t element_prefetch_bytes = 4096;
inline constexpr std::uintptr_t cache_line_bytes = 64;

// Asks for the element `index` of `array` (nothing where there is none).
inline void prefetch_element(const json_t* array, size_t index) {
  const json_t* element = json_array_get(array, index);
  if (element == nullptr) return;
  const auto from = reinterpret_cast<std::uintptr_t>(element);
  const auto to = reinterpret_cast<std::uintptr_t>(json_array_get(array, index + 1));
  const std::uintptr_t end = to > from && to - from <= element_prefetch_bytes ? to : from + 1;
  for (std::uintptr_t line = from; line < end; line += cache_line_bytes)
    __builtin_prefetch(reinterpret_cast<const void*>(line));  // NOLINT(performance-no-int-to-ptr)
}

#endif  // VELMARUTILS_ELEMENT_PREFETCH_H_
