/*
 * Works out what a list of masks does to a document without touching it. The plan splits the paths
 * once and starts each mask that has a component at the root; at a value, reach() sorts the
 * arriving steps into wildcards, named entries and final changes, and child_steps() then gives the
 * steps to carry into a child. The results live in lists that the next reach() clears, so they
 * must be used, or copied, before it.
 */
#include "mask_plan.h"

#include <algorithm>
#include <cstring>

#include "utf8_check.h"

namespace {

bool is_wildcard(std::string_view component) { return component.starts_with('*'); }

bool is_utf8_text(std::string_view text) { return is_utf8(text.data(), text.size()); }

}  // namespace

mask_plan::mask_plan(std::span<const mask_entry> masks) {
  masks_.reserve(masks.size());
  for (const mask_entry& mask : masks) {
    planned_mask& planned = masks_.emplace_back();
    planned.split = mask_components(mask);
    // The components are views into the split's own memory, which stays where it is when the
    // planned mask is moved.
    for (gchar** component = planned.split.get(); *component != nullptr; ++component)
      planned.components.emplace_back(*component);
    const bool settable = mask.replacement != nullptr && is_utf8_text(mask.replacement) &&
                          !planned.components.empty() && is_utf8_text(planned.components.back());
    planned.sets = settable;
    // A view of the caller's text, which must outlive the plan.
    if (settable) planned.replacement = mask.replacement;
    longest_path_ = std::max(longest_path_, planned.components.size());
    // A mask with an empty path keeps its slot in masks_ but gets no step, so indexes still follow
    // the list's order.
    if (!planned.components.empty())
      root_steps_.push_back({static_cast<uint32_t>(masks_.size() - 1), 0});
  }
}

void member_fates::reach(const mask_plan& plan, const json_t* value,
                         std::span<const mask_step> steps) {
  wildcard_steps_.clear();
  named_.clear();
  entering_.clear();
  added_.clear();
  uint32_t added_count = 0;
  for (const mask_step& step : steps) {
    const mask_plan::planned_mask& mask = plan.masks_[step.mask];
    const std::string_view component = mask.components[step.component];
    const bool last = step.component + 1 == mask.components.size();
    if (is_wildcard(component)) {
      // A path that ends in the wildcard names no member.
      if (!last) wildcard_steps_.push_back({step.mask, step.component + 1});
      continue;
    }
    // Only objects have members to name.
    if (!json_is_object(value)) continue;
    // A name that is only entered is listed too, so that find() leads the caller to its steps.
    const uint32_t index = named_index(value, component);
    if (!last) {
      entering_.push_back({index, {step.mask, step.component + 1}});
      continue;
    }
    named_member& member = named_[index];
    if (!mask.sets) {
      member.what = fate::removed;
    } else {
      // A member that is there is set in its place, one that is not goes
      // after all the others.
      if (member.what == fate::kept) member.what = fate::replaced;
      // Masks y=1, x=2, y deleted, y=4 on an object with neither: y is added as 0, x as 1, y is
      // removed, then added again as 2, so x comes before y.
      if (member.what == fate::removed) {
        member.what = fate::added;
        member.added_order = added_count++;
      }
      member.text = mask.replacement;
    }
  }
  // Pointers are taken only now: named_index may grow named_ and move its elements while steps are
  // still being worked out.
  for (const named_member& member : named_) {
    if (member.what == fate::added) added_.push_back(&member);
  }
  // named_ is in the order the names were first met, which differs once a member is deleted and
  // added again.
  std::sort(added_.begin(), added_.end(), [](const named_member* a, const named_member* b) {
    return a->added_order < b->added_order;
  });
}

uint32_t member_fates::named_index(const json_t* object, std::string_view name) {
  for (size_t i = 0; i < named_.size(); ++i) {
    if (named_[i].name == name) return static_cast<uint32_t>(i);
  }
  // A missing member starts as removed, so setting it adds it and deleting it changes nothing.
  const bool present = json_object_getn(object, name.data(), name.size()) != nullptr;
  named_.push_back({name, present ? fate::kept : fate::removed, {}, 0});
  return static_cast<uint32_t>(named_.size() - 1);
}

const member_fates::named_member* member_fates::find(const char* name, size_t length) const {
  for (const named_member& member : named_) {
    if (member.name.size() == length && std::memcmp(member.name.data(), name, length) == 0)
      return &member;
  }
  return nullptr;
}

std::span<const mask_step> member_fates::child_steps(const named_member& member,
                                                     const json_t* child) {
  // Both lists are in the masks' order, and so must their merge be: a mask
  // works on what the ones before it left.
  const auto index = static_cast<uint32_t>(&member - named_.data());
  child_steps_.clear();
  const bool wildcards_enter = json_is_object(child);
  auto wildcard = wildcard_steps_.cbegin();
  const auto wildcards_end = wildcards_enter ? wildcard_steps_.cend() : wildcard;
  // With wildcard steps of masks 0 and 3 and an entry of mask 1, the result runs 0, 1, 3; the
  // wildcards left over follow the loop.
  for (const auto& [name, step] : entering_) {
    if (name != index) continue;
    for (; wildcard != wildcards_end && wildcard->mask < step.mask; ++wildcard)
      child_steps_.push_back(*wildcard);
    child_steps_.push_back(step);
  }
  child_steps_.insert(child_steps_.end(), wildcard, wildcards_end);
  return child_steps_;
}
