#include "reading_identity.h"

#include <linux/capability.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>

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

// The calling thread's own capability sets, through the raw calls: no
// library for them is among what the report is built with, and only this
// thread's sets change.
struct capability_sets {
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
  bool read() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data.data()) == 0;
  }
  bool write() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data.data()) == 0;
  }
  bool effective(int capability) const {
    return (data.at(static_cast<size_t>(CAP_TO_INDEX(capability))).effective &
            CAP_TO_MASK(capability)) != 0;
  }
  void set_aside(int capability) {
    data.at(static_cast<size_t>(CAP_TO_INDEX(capability))).effective &= ~CAP_TO_MASK(capability);
  }
};

bool may_switch(const capability_sets& held) {
  return geteuid() == 0 || (held.effective(CAP_SETUID) && held.effective(CAP_SETGID));
}

}  // namespace

bool reads_past_permissions() {
  if (geteuid() == 0) return true;
  capability_sets held;
  return held.read() && (held.effective(CAP_DAC_READ_SEARCH) || held.effective(CAP_DAC_OVERRIDE));
}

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
  capability_sets held;
  if (!held.read()) return;
  saved_effective_[0] = held.data[0].effective;
  saved_effective_[1] = held.data[1].effective;
  if (held.effective(CAP_DAC_READ_SEARCH) || held.effective(CAP_DAC_OVERRIDE)) {
    capability_sets lowered = held;
    lowered.set_aside(CAP_DAC_READ_SEARCH);
    lowered.set_aside(CAP_DAC_OVERRIDE);
    if (!lowered.write()) return;
    capabilities_set_aside_ = true;
  }
  // A thread that cannot take another identity reads as itself.
  if (!may_switch(held)) {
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
  if (capabilities_set_aside_) {
    capability_sets restored;
    if (!restored.read()) return;
    restored.data[0].effective = saved_effective_[0];
    restored.data[1].effective = saved_effective_[1];
    (void)restored.write();
  }
}
