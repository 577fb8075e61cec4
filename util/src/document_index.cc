#include "document_index.h"

#include <cstring>

#include "collection_walk.h"
#include "element_prefetch.h"

namespace {

size_t size_of(const json_t* collection) {
  if (json_is_array(collection)) return json_array_size(collection);
  return json_object_size(collection);  // 0 for anything but an object
}

}  // namespace

document_index::element_ref document_index::element_refs::make(size_t position,
                                                               std::string_view name,
                                                               json_t* element) {
  // An offset stays right when `names` grows and moves its buffer; a pointer or view into it would
  // not. Adding "ab" and then "cde" to an empty string gives offsets 0 and 2, lengths 2 and 3.
  const size_t offset = names.size();
  names.append(name);
  return {element, position, offset, name.size()};
}

json_t* document_index::element_refs::now(json_t* collection, const element_ref& ref) const {
  json_t* element = nullptr;
  if (json_is_array(collection)) {
    // Null past the end, so an array that has shrunk fails the comparison below.
    element = json_array_get(collection, ref.position);
  } else {
    // The names run together with no terminator between them, hence the call that takes a length.
    element = json_object_getn(collection, names.data() + ref.name_offset, ref.name_length);
  }
  // The same address does not prove the same content: an element can be altered in place, so
  // callers check its text again.
  return element == ref.element ? element : nullptr;
}

document_index::collection_index& document_index::index_of(const char* collection, const char* key,
                                                           json_t* now) {
  for (const auto& index : collections_) {
    if (index->collection == collection && index->key == key)
      return index->indexed.get() == now ? *index : build(collection, key, now);
  }
  return build(collection, key, now);
}

document_index::collection_index& document_index::build(const char* collection, const char* key,
                                                        json_t* now) {
  auto index = std::make_unique<collection_index>(
      collection_index{collection, key, hold(now), {}, text_map<element_ref>(size_of(now))});
  const std::string_view name(key);
  walk_collection(now, [&](size_t position, std::string_view member_name, json_t* element) {
    std::string_view text;
    if (string_member(element, name, &text))
      index->first_by_key.add_first(text, index->refs.make(position, member_name, element));
    return false;
  });
  for (auto& kept : collections_) {
    if (kept->collection == collection && kept->key == key) {
      kept = std::move(index);
      return *kept;
    }
  }
  collections_.push_back(std::move(index));
  return *collections_.back();
}

json_t* document_index::find_resource(const char* collection, const char* key, const char* value) {
  json_t* now = find_collection(document_.get(), collection);
  const std::string_view wanted(value);
  const collection_index* index = &index_of(collection, key, now);
  const element_ref* found = index->first_by_key.find(wanted);
  if (found == nullptr) return nullptr;
  // The check below reads the element a value at a time, and the caller
  // goes on to read more of it.
  prefetch_element(now, found->position);
  json_t* element = index->refs.now(now, *found);
  if (element != nullptr && text_equals(member(element, key), value, wanted.size())) return element;
  // The document changed since it was indexed: index it as it is now.
  index = &build(collection, key, now);
  found = index->first_by_key.find(wanted);
  return found != nullptr ? found->element : nullptr;
}

void document_index::build_schedule(json_t* selections, json_t* schedulable) {
  // Where several source selections share an id, the first is the one a
  // look-up finds, and the one that counts. Each selection's source is read
  // in the same pass, in the selections' order: read later, through the
  // schedulable selections, every selection would be a wait on memory.
  struct selection_found {
    element_ref selection;
    std::string_view source_id;  // within the document, which no one changes meanwhile
    bool names_a_source;
  };
  element_refs refs;
  text_map<selection_found> first_selection(size_of(selections));
  walk_collection(selections, [&](size_t position, std::string_view name, json_t* selection) {
    std::string_view id;
    if (!string_member(selection, "id", &id)) return false;
    selection_found found{refs.make(position, name, selection), {}, false};
    found.names_a_source =
        string_member(json_object_get(selection, "source"), "id", &found.source_id);
    first_selection.add_first(id, found);
    return false;
  });
  auto schedule = std::make_unique<schedule_index>(
      schedule_index{hold(selections), hold(schedulable), std::move(refs),
                     text_map<std::pair<element_ref, element_ref>>(size_of(schedulable))});
  walk_collection(schedulable, [&](size_t position, std::string_view name, json_t* entry) {
    std::string_view selection_id;
    if (!string_member(member(entry, "sourceSelection"), "id", &selection_id)) return false;
    const selection_found* selection = first_selection.find(selection_id);
    if (selection != nullptr && selection->names_a_source)
      schedule->by_source.add_first(
          selection->source_id, {selection->selection, schedule->refs.make(position, name, entry)});
    return false;
  });
  schedule_ = std::move(schedule);
}

int document_index::source_is_schedulable(const char* source_id) {
  json_t* selections = find_collection(document_.get(), "sourceSelections");
  json_t* schedulable = schedulable_selections(document_.get());
  if (schedule_ == nullptr || schedule_->selections.get() != selections ||
      schedule_->schedulable.get() != schedulable)
    build_schedule(selections, schedulable);
  const std::string_view wanted(source_id);
  const auto* witness = schedule_->by_source.find(wanted);
  if (witness == nullptr) return 0;
  // Both selections at once: the check reads each a value at a time.
  prefetch_element(selections, witness->first.position);
  prefetch_element(schedulable, witness->second.position);
  // The two selections that made the source schedulable, as the document
  // holds them now: the one must still name the source, the other the one.
  const json_t* selection = schedule_->refs.now(selections, witness->first);
  const json_t* entry = schedule_->refs.now(schedulable, witness->second);
  std::string_view id;
  std::string_view named;
  if (selection != nullptr && entry != nullptr && string_member(selection, "id", &id) &&
      string_member(member(entry, "sourceSelection"), "id", &named) && id == named &&
      names_the_source(selection, source_id, wanted.size()))
    return 1;
  build_schedule(selections, schedulable);
  return schedule_->by_source.find(wanted) != nullptr ? 1 : 0;
}
