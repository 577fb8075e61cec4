// Masks applied while a document is written, the document itself never
// changed: at each value that masks reach, what becomes of its members is
// worked out from the masks that reach it there, in their order, as applying
// them one after the other would leave it (mask_entry.h).
#ifndef SERVERREPORT_MASK_PLAN_H_
#define SERVERREPORT_MASK_PLAN_H_

#include <jansson.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "json_owner.h"
#include "mask_entry.h"

// A mask that has come to a value and is about to apply its component
// `component` there.
struct mask_step {
  uint32_t mask;
  uint32_t component;
};

// A list of masks, split once for the whole document.
class mask_plan {
 public:
  explicit mask_plan(std::span<const mask_entry> masks);

  // Every mask that has a component, at the document's root.
  std::span<const mask_step> root_steps() const { return root_steps_; }

  // The most components of a mask: no step goes deeper.
  size_t longest_path() const { return longest_path_; }

 private:
  friend class member_fates;

  struct planned_mask {
    string_vector split;
    std::vector<std::string_view> components;
    std::string_view replacement;
    // Whether the member is set, rather than deleted: jansson takes neither a
    // replacement nor a name that is not UTF-8.
    bool sets = false;
  };

  std::vector<planned_mask> masks_;
  std::vector<mask_step> root_steps_;
  size_t longest_path_ = 0;
};

// What masks make of the members of one value that they reach. Kept from one
// value to the next, so that its lists are allocated once for a document.
class member_fates {
 public:
  enum class fate : uint8_t { kept, replaced, removed, added };

  // A name that masks reach at the value: a member they change, enter by
  // name, or add.
  struct named_member {
    std::string_view name;
    fate what;
    // The text of a replaced or added member.
    std::string_view text;
    // Where among the added members an added member goes.
    uint32_t added_order;
  };

  // Works out `steps` (in the masks' order) at `value`, an object or an
  // array.
  void reach(const mask_plan& plan, const json_t* value, std::span<const mask_step> steps);

  // The steps into each child object, the wildcards' (the only steps that
  // enter the elements of an array).
  std::span<const mask_step> wildcard_steps() const { return wildcard_steps_; }

  // The named member of `name`, or null for a member masks do not name. The
  // few names of a value are looked for one after the other.
  const named_member* find(const char* name, size_t length) const;

  // The steps into the kept member `member` holding `child`: its own, and
  // the wildcards' where `child` is an object. Valid until the next call.
  std::span<const mask_step> child_steps(const named_member& member, const json_t* child);

  // The added members, in the order they were added.
  std::span<const named_member* const> added() const { return added_; }

 private:
  uint32_t named_index(const json_t* object, std::string_view name);

  std::vector<mask_step> wildcard_steps_;
  std::vector<named_member> named_;
  // The steps that enter a named member, each beside the index of its name.
  std::vector<std::pair<uint32_t, mask_step>> entering_;
  std::vector<mask_step> child_steps_;
  std::vector<const named_member*> added_;
};

#endif  // SERVERREPORT_MASK_PLAN_H_
