// One call of each allocation entry point the report's objects may import, in
// a fixed order, so that the sweep can see that each is counted under its
// family and refused in turn.
// Exits with the number of the first step whose allocation failed, or 0.
#include <malloc.h>
#include <stdlib.h>

#include <cstddef>
#include <new>

namespace {

// Kept where the compiler must assume they are read, so that no allocation
// is left out as unused.
void* volatile kept[16];

}  // namespace

// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
int main() {
  int step = 0;
  const auto made = [&step](void* block) {
    ++step;
    kept[step] = block;
    return block != nullptr;
  };
  void* aligned = nullptr;
  if (!made(malloc(24))) return step;
  if (!made(calloc(3, 8))) return step;
  if (!made(realloc(kept[1], 4096))) return step;
  if (!made(aligned_alloc(64, 128))) return step;
  if (!made(posix_memalign(&aligned, 64, 128) == 0 ? aligned : nullptr)) return step;
  if (!made(memalign(64, 128))) return step;
  if (!made(valloc(128))) return step;
  try {
    if (!made(::operator new(24))) return step;
    if (!made(::operator new[](24))) return step;
  } catch (const std::bad_alloc&) {
    return step + 1;
  }
  if (!made(::operator new(24, std::nothrow))) return step;
  if (!made(::operator new[](24, std::nothrow))) return step;
  return 0;
}
// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
