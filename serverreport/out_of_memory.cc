#include "out_of_memory.h"

#include <jansson.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace {

// jansson frees with the function it is given (std::free below), and g_free,
// which releases json_dumps texts, is free too: both stay valid.
// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
void* checked_malloc(size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr && size != 0) die_out_of_memory();
  return block;
}

void release(void* block) { std::free(block); }
// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)

}  // namespace

void die_out_of_memory() noexcept {
  // write(2), not stdio: nothing on this path may need memory. The process
  // ends without flushing standard output or running destructors, which might.
  static constexpr char message[] = "velmar-serverreport: out of memory\n";
  const char* rest = message;
  size_t left = sizeof message - 1;
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, rest, left);
    if (written <= 0) break;
    rest += written;
    left -= static_cast<size_t>(written);
  }
  _exit(1);
}

void make_out_of_memory_fatal() {
  json_set_alloc_funcs(checked_malloc, release);
  std::set_new_handler(die_out_of_memory);
}
