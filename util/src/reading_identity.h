// Whose reading a document gets, and acting as that reader for one open.
#ifndef VELMARUTILS_READING_IDENTITY_H_
#define VELMARUTILS_READING_IDENTITY_H_

#include <sys/types.h>

#include <cstdint>
#include <vector>

// Those who can change what a document's name leads to, as the reader that
// reads no more than any of them: root alone, one user, the members of one
// group, or anyone.
struct reading_identity {
  enum class kind : std::uint8_t { root, user, group, anyone };
  kind who = kind::root;
  unsigned id = 0;  // the uid of a user, the gid of a group

  static reading_identity user(uid_t uid);
  static reading_identity group(gid_t gid);
  static reading_identity anyone() { return {kind::anyone, 0}; }
  bool operator==(const reading_identity&) const = default;
};

// The reader that reads no more than either: root counts for nothing beside
// another, and two different others together are anyone, as nothing here
// may tell whether a user belongs to a group.
reading_identity least_of(reading_identity a, reading_identity b);

// Whether the calling thread can open files that its ids alone would not let
// it: it is root, or holds CAP_DAC_READ_SEARCH or CAP_DAC_OVERRIDE in effect.
bool reads_past_permissions();

// While it lives, the calling thread opens files as `identity` reads them:
// its file-system ids switched (the kernel's overflow id, 65534, for the
// half that stands for no one in particular) and its supplementary groups
// set aside, where the thread may switch them (root, or CAP_SETUID and
// CAP_SETGID in effect); and, either way, CAP_DAC_READ_SEARCH and
// CAP_DAC_OVERRIDE set aside, so that a thread that cannot switch reads as
// itself. Only this thread changes; everything is restored when it goes,
// whatever happened meanwhile. ok() is false where the switch could not be
// made; nothing must then be opened on its behalf.
class acting_as {
 public:
  explicit acting_as(reading_identity identity);
  acting_as(const acting_as&) = delete;
  acting_as& operator=(const acting_as&) = delete;
  acting_as(acting_as&&) = delete;
  acting_as& operator=(acting_as&&) = delete;
  ~acting_as();
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  bool groups_set_aside_ = false;
  bool gid_switched_ = false;
  bool uid_switched_ = false;
  bool capabilities_set_aside_ = false;
  std::uint32_t saved_effective_[2] = {};
  uid_t saved_uid_ = 0;
  gid_t saved_gid_ = 0;
  std::vector<gid_t> saved_groups_;
};

#endif  // VELMARUTILS_READING_IDENTITY_H_
