#include "kept_tree.h"

#include <malloc.h>

#include <cstring>
#include <mutex>
#include <optional>

#include "json_ref.h"
#include "text_match.h"
#include "tree_release.h"

namespace {

// A document counts as small beside a kept one when its text is at most
// this fraction of the kept text: its tree and its parse then take less
// than the kept tree's own parse took.
constexpr size_t small_beside = 8;

struct kept {
  // One of the library's four file names, which live as long as the process.
  const char* name;
  file_identity file;
  size_t text_size;
  json_ref tree;
};

// One tree at a time. Any thread may fetch at any time. The slot is never
// destroyed: a tree still kept when the process ends goes with the process,
// as a caller's last document would have gone had it not been released,
// instead of node by node at exit (a tenth of a report's time on a large
// configuration). A leak checker finds it still reachable from here.
struct kept_slot {
  std::mutex guard;
  std::optional<kept> tree;
};
kept_slot& slot = *new kept_slot;  // NOLINT(cppcoreguidelines-owning-memory)

bool same_name(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The kept tree, if any, goes as a large tree goes (tree_release.h).
void drop_kept_tree() {
  if (!slot.tree) return;
  release_tree(slot.tree->tree.release());
  slot.tree.reset();
}

}  // namespace

json_t* take_kept_tree(const char* name, const file_identity& file,
                       std::string_view text) noexcept {
  const std::scoped_lock lock(slot.guard);
  if (!slot.tree) return nullptr;
  if (!same_name(slot.tree->name, name)) {
    if (text.size() > slot.tree->text_size / small_beside) {
      drop_kept_tree();
      // Freed, its pages would stay with the process while simdjson's
      // buffers for the new text take pages of their own beside them.
      (void)malloc_trim(0);
    }
    return nullptr;
  }
  json_t* const tree = slot.tree->tree.get();
  // The reference kept here is the root's one reference when the caller has
  // let it go; the walk finds whether anything in it is held elsewhere.
  if (slot.tree->file == file && tree_matches_text(tree, text)) return json_incref(tree);
  drop_kept_tree();
  return nullptr;
}

void keep_tree(const char* name, const file_identity& file, size_t text_size,
               json_t* tree) noexcept {
  const std::scoped_lock lock(slot.guard);
  if (slot.tree || tree == nullptr) return;
  slot.tree.emplace(kept{name, file, text_size, json_ref(json_incref(tree))});
}

void forget_kept_tree(const char* name) noexcept {
  const std::scoped_lock lock(slot.guard);
  if (slot.tree && same_name(slot.tree->name, name)) drop_kept_tree();
}
