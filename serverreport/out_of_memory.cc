#include "out_of_memory.h"

#include <jansson.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// write(2), not stdio: nothing on this path may need memory. The process
// ends without flushing standard output or running destructors, which might.
void write_whole(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) break;
    text.remove_prefix(static_cast<size_t>(written));
  }
}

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
  write_whole("velmar-serverreport: out of memory\n");
  _exit(1);
}

void die_for_want_of(int error) noexcept {
  // glibc's texts of the errors that end the report here are constant
  // strings.
  const char* reason = std::strerror(error);
  write_whole("velmar-serverreport: ");
  write_whole(reason != nullptr ? reason : "unknown error");
  write_whole("\n");
  _exit(1);
}

void die_opener_lost() noexcept {
  write_whole("velmar-serverreport: the document opener is gone\n");
  _exit(1);
}

void make_out_of_memory_fatal() {
  json_set_alloc_funcs(checked_malloc, release);
  std::set_new_handler(die_out_of_memory);
}
