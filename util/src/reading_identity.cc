#include "reading_identity.h"

#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The id the kernel shows for one it cannot map: no user or group in
// particular, and found without asking any user database, which a confined
// process may not read.
constexpr unsigned no_one = 65534;
constexpr uid_t query_only = static_cast<uid_t>(-1);

// setgroups(2) itself: glibc's setgroups() changes every thread of the
// process, and only the thread that opens may change.
bool set_groups_of_this_thread(size_t count, const gid_t* groups) {
  return syscall(SYS_setgroups, count, groups) == 0;
}

}  // namespace

reading_identity reading_identity::user(uid_t uid) {
  return uid == 0 ? reading_identity{} : reading_identity{kind::user, uid};
}

// Root's group writes only where root lets it, as logrotate has it.
reading_identity reading_identity::group(gid_t gid) {
  return gid == 0 ? reading_identity{} : reading_identity{kind::group, gid};
}

reading_identity least_of(reading_identity a, reading_identity b) {
  if (a.who == reading_identity::kind::root || a == b) return b;
  if (b.who == reading_identity::kind::root) return a;
  return reading_identity::anyone();
}

acting_as::acting_as(reading_identity identity) {
  if (identity.who == reading_identity::kind::root) {
    ok_ = true;
    return;
  }
  const uid_t uid = identity.who == reading_identity::kind::user ? identity.id : no_one;
  const gid_t gid = identity.who == reading_identity::kind::group ? identity.id : no_one;
  const int count = getgroups(0, nullptr);
  if (count < 0) return;
  saved_groups_.resize(static_cast<size_t>(count));
  if (getgroups(count, saved_groups_.data()) != count) return;
  if (!set_groups_of_this_thread(0, nullptr)) return;
  groups_set_aside_ = true;
  // Both calls answer with the id held before, whether or not they changed
  // it; a query afterwards tells.
  saved_gid_ = static_cast<gid_t>(setfsgid(gid));
  gid_switched_ = true;
  if (static_cast<gid_t>(setfsgid(query_only)) != gid) return;
  saved_uid_ = static_cast<uid_t>(setfsuid(uid));
  uid_switched_ = true;
  if (static_cast<uid_t>(setfsuid(query_only)) != uid) return;
  ok_ = true;
}

acting_as::~acting_as() {
  // The user first: back to root, the kernel gives the thread back the
  // file capabilities it took away.
  if (uid_switched_) (void)setfsuid(saved_uid_);
  if (gid_switched_) (void)setfsgid(saved_gid_);
  if (groups_set_aside_)
    (void)set_groups_of_this_thread(saved_groups_.size(), saved_groups_.data());
}
