// The index against its definition, the scan: on generated configurations
// full of what a scan must get right (duplicate ids, ids that are no text,
// elements that are no object, object-shaped collections, collections under
// "public" hiding those under "internal"), every question gets the scan's
// answer, the very same object.
#include "config_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "config_scan.h"
#include "json_testing.h"

namespace {

constexpr const char* ids[] = {"a", "b", "c", "ab", "", "d"};
constexpr const char* collections[] = {"sourceSelections", "sources", "devices", "other"};

class generator {
 public:
  explicit generator(unsigned seed) : random_(seed) {}

  json_t* configuration() {
    json_t* root = json_object();
    for (const char* part : {"public", "internal"}) {
      if (chance(8)) continue;
      json_t* members = json_object();
      for (const char* name : collections)
        if (!chance(3)) json_object_set_new(members, name, collection());
      if (part == std::string("internal") && !chance(4))
        json_object_set_new(members, "schedulableSourceSelections", collection());
      json_object_set_new(root, part, members);
    }
    return root;
  }

 private:
  bool chance(unsigned one_in) { return random_() % one_in == 0; }
  const char* any_id() { return ids[random_() % std::size(ids)]; }

  // An id member as a scan may meet it: a text, mostly, or another value.
  json_t* id_value() {
    switch (random_() % 8) {
      case 0:
        return json_integer(7);
      case 1:
        return json_null();
      case 2:
        return json_stringn("a\0b", 3);
      default:
        return json_string(any_id());
    }
  }

  json_t* reference() {
    if (chance(6)) return json_string(any_id());  // a text where an object belongs
    json_t* object = json_object();
    if (!chance(6)) json_object_set_new(object, "id", id_value());
    return object;
  }

  json_t* element() {
    if (chance(10)) return json_integer(3);
    json_t* object = json_object();
    // "id" now first, now later, now missing.
    if (chance(2)) json_object_set_new(object, "name", json_string(any_id()));
    if (!chance(8)) json_object_set_new(object, "id", id_value());
    if (!chance(3)) json_object_set_new(object, "source", reference());
    if (!chance(3)) json_object_set_new(object, "sourceSelection", reference());
    if (chance(2)) json_object_set_new(object, "name", json_string(any_id()));
    return object;
  }

  json_t* collection() {
    const size_t length = random_() % 12;
    if (chance(5)) {
      json_t* object = json_object();
      for (size_t i = 0; i < length; ++i)
        json_object_set_new(object, ("k" + std::to_string(i)).c_str(), element());
      return object;
    }
    if (chance(10)) return json_string("not a collection");
    json_t* array = json_array();
    for (size_t i = 0; i < length; ++i) json_array_append_new(array, element());
    return array;
  }

  std::mt19937 random_;
};

TEST(ConfigIndex, GivesTheScansAnswersOnGeneratedConfigurations) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    generator make(seed);
    const json_ref configuration(make.configuration());
    json_t* conf = configuration.get();
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << ": " << tree_text(conf, JSON_COMPACT).value_or(""));
    for (const char* collection : collections) {
      for (const char* key : {"id", "name"}) {
        for (const char* value : ids) {
          EXPECT_EQ(indexed_find_resource(conf, collection, key, value),
                    scan_find_resource(conf, collection, key, value))
              << collection << " " << key << " " << value;
        }
      }
    }
    for (const char* source_id : ids)
      EXPECT_EQ(indexed_source_is_schedulable(conf, source_id),
                scan_source_is_schedulable(conf, source_id))
          << source_id;
    release_configuration_index();
  }
}

}  // namespace
