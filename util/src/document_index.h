// The index of one configuration document: for each collection and key asked
// for, the first element holding each key text; and the ids of the sources
// the scheduler may play. It holds a reference on its document, so that no
// other document can be given at the same address while it lives.
#ifndef VELMARUTILS_DOCUMENT_INDEX_H_
#define VELMARUTILS_DOCUMENT_INDEX_H_

#include <jansson.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json_ref.h"
#include "text_map.h"

class document_index {
 public:
  // Takes a reference on `document`.
  explicit document_index(json_t* document) : document_(json_incref(document)) {}
  ~document_index() = default;
  document_index(const document_index&) = delete;
  document_index& operator=(const document_index&) = delete;
  document_index(document_index&&) = delete;
  document_index& operator=(document_index&&) = delete;

  const json_t* document() const { return document_.get(); }

  // The answers of the scans for the document as it was indexed. An object
  // given is checked against the document as it is now, and where it no
  // longer matches, the part of the index that gave it is built again. None
  // of the texts is null. Throw std::bad_alloc, or std::length_error for
  // texts beyond 4 GiB, while building.
  json_t* find_resource(const char* collection, const char* key, const char* value);
  int source_is_schedulable(const char* source_id);

 private:
  // Where an element stood when indexed: its place in its collection, and
  // for an object-shaped collection the member name that gives it (kept in
  // the owner's `names`). The element itself is only compared, never read,
  // until the document as it is now gives it again at that place.
  struct element_ref {
    json_t* element;
    size_t position;
    size_t name_offset;
    size_t name_length;
  };
  struct element_refs {
    std::string names;
    element_ref make(size_t position, std::string_view name, json_t* element);
    // What `collection` holds now where `ref` stood, if that is still its element.
    json_t* now(json_t* collection, const element_ref& ref) const;
  };

  // A reference on a collection as it was indexed, so that no other
  // collection can be made at its address while the index lives: the
  // document holds the same collection exactly when it holds this address.
  static json_ref hold(json_t* value) { return json_ref(json_incref(value)); }

  struct collection_index {
    std::string collection;
    std::string key;
    json_ref indexed;  // only compared
    element_refs refs;
    text_map<element_ref> first_by_key;
  };
  struct schedule_index {
    json_ref selections;  // only compared
    json_ref schedulable;
    element_refs refs;
    // A source's id, the source selection that names it and the
    // schedulable selection that names that one.
    text_map<std::pair<element_ref, element_ref>> by_source;
  };

  collection_index& index_of(const char* collection, const char* key, json_t* now);
  collection_index& build(const char* collection, const char* key, json_t* now);
  void build_schedule(json_t* selections, json_t* schedulable);

  json_ref document_;
  std::vector<std::unique_ptr<collection_index>> collections_;
  std::unique_ptr<schedule_index> schedule_;
};

#endif  // VELMARUTILS_DOCUMENT_INDEX_H_
