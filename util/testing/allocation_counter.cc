/*
 * Routes allocations from C++ and jansson through shared counters so that tests can make a chosen
 * request fail and look for leaks. The operator new forms and jansson's allocator end in take or
 * take_aligned, which ask refuse first and touch the heap only if it lets the request through.
 * Releases meet in give_back. The control functions merely set the shared state, so a test starts
 * counting, runs the code under test, then reads the totals.
 */
#include "allocation_counter.h"

#include <jansson.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Constant initialisation matters here: operator new may run before main, and must then find
// counting off.
bool counting = false;
size_t made = 0;
size_t failing = 0;
long held = 0;

// Whether the allocation asked for now is the one to fail.
bool refuse() {
  if (!counting) return false;
  // With failing at 3, requests 1 and 2 pass, the third is refused and the fourth passes again.
  // Since made is at least 1 here, a failing of 0 matches no request.
  return ++made == failing;
}

// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
void* take(size_t size) {
  if (refuse()) return nullptr;
  // malloc(0) may return null, which callers would take for a failure, so an empty request gets
  // one byte.
  void* block = std::malloc(size != 0 ? size : 1);
  if (block != nullptr && counting) ++held;
  return block;
}

void* take_aligned(size_t size, std::align_val_t alignment) {
  if (refuse()) return nullptr;
  const auto align = static_cast<size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const size_t rounded = (std::max<size_t>(size, 1) + align - 1) / align * align;
  // Size 20 at alignment 16 becomes (20 + 15) / 16 * 16 = 32; size 0 becomes 16.
  void* block = std::aligned_alloc(align, rounded);
  if (block != nullptr && counting) ++held;
  return block;
}

// Serves both kinds of block, as free also accepts memory from aligned_alloc.
void give_back(void* block) {
  if (block != nullptr && counting) --held;
  std::free(block);
}
// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)

void* take_or_throw(size_t size) {
  if (void* block = take(size)) return block;
  throw std::bad_alloc();
}

void* take_aligned_or_throw(size_t size, std::align_val_t alignment) {
  if (void* block = take_aligned(size, alignment)) return block;
  throw std::bad_alloc();
}

}  // namespace

void start_counting(size_t fail_at) {
  made = 0;
  failing = fail_at;
  held = 0;
  counting = true;
}
void fail_from_now(size_t fail_at) {
  made = 0;
  failing = fail_at;
  counting = true;
}
// Leaves made and failing as they are, so a pending failure still comes at its number after
// resuming.
void pause_counting() { counting = false; }
void resume_counting() { counting = true; }
size_t allocations_made() { return made; }
long blocks_held() { return held; }

void count_jansson_allocations() { json_set_alloc_funcs(take, give_back); }

// Replaces the global allocation for the whole test program, the library
// included: the dynamic linker binds its operator new to these. A failure
// throws or gives null, as where the caller installs no new handler.
void* operator new(size_t size) { return take_or_throw(size); }
void* operator new[](size_t size) { return take_or_throw(size); }
// Calls take directly, because an exception leaving a noexcept function would end the program.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new(size_t size, std::align_val_t alignment) {
  return take_aligned_or_throw(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return take_aligned_or_throw(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return take_aligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return take_aligned(size, alignment);
}
void operator delete(void* block) noexcept { give_back(block); }
void operator delete[](void* block) noexcept { give_back(block); }
void operator delete(void* block, size_t) noexcept { give_back(block); }
void operator delete[](void* block, size_t) noexcept { give_back(block); }
void operator delete(void* block, std::align_val_t) noexcept { give_back(block); }
void operator delete[](void* block, std::align_val_t) noexcept { give_back(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { give_back(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { give_back(block); }
