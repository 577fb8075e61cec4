#include "report_identity.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>

namespace {

// The kernel's overflow id: no user or group in particular, found without
// asking a user database.
constexpr unsigned no_one = 65534;

bool may_change_ids() {
  if (geteuid() == 0) return true;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
  if (syscall(SYS_capget, &header, data.data()) != 0) return false;
  return (data[0].effective & CAP_TO_MASK(CAP_SETUID)) != 0 &&
         (data[0].effective & CAP_TO_MASK(CAP_SETGID)) != 0;
}

}  // namespace

void drop_report_identity() {
  // Each step is taken where it can be: where 65534 is not mapped (a user
  // namespace), the rest still holds.
  if (may_change_ids() && setgroups(0, nullptr) == 0 && setresgid(no_one, no_one, no_one) == 0)
    (void)setresuid(no_one, no_one, no_one);
  (void)prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0UL, 0UL, 0UL);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> none{};
  (void)syscall(SYS_capset, &header, none.data());
#ifndef VELMAR_SANITIZER_RUNTIME
  (void)prctl(PR_SET_DUMPABLE, 0UL, 0UL, 0UL, 0UL);
#else
  // The leak checker's helper, a process of its own, traces this one at
  // exit; a change of user made it undumpable.
  (void)prctl(PR_SET_DUMPABLE, 1UL, 0UL, 0UL, 0UL);
#endif
}
