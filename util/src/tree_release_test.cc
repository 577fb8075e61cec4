#include "tree_release.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "json_ref.h"

namespace {

// jansson's blocks still taken, counted through its allocation functions.
long taken_blocks = 0;

// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
void* counted_malloc(size_t size) {
  ++taken_blocks;
  return std::malloc(size);
}
void counted_free(void* block) {
  if (block != nullptr) --taken_blocks;
  std::free(block);
}
// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)

class TreeRelease : public testing::Test {
 protected:
  void SetUp() override { json_set_alloc_funcs(counted_malloc, counted_free); }
  void TearDown() override { json_set_alloc_funcs(std::malloc, std::free); }
};

// A configuration's shape: collections of objects under objects, an array
// in an array, a key with a NUL beside the key it begins with.
json_t* configuration_like(int elements) {
  json_t* root = json_object();
  json_t* part = json_object();
  json_object_set_new(root, "public", part);
  // Before the key it begins with, which a release by the shorter key
  // would take instead.
  json_object_setn_new(part, "sources\0x", 9, json_pack("[{s:b}]", "a", 1));
  json_t* sources = json_array();
  for (int i = 0; i < elements; ++i) {
    json_t* source = json_pack("{s:s,s:i,s:{s:s},s:[i,[s]]}", "id", std::to_string(i).c_str(),
                               "port", i, "device", "id", "d", "list", i, "x");
    json_array_append_new(sources, source);
  }
  json_object_set_new(part, "sources", sources);
  json_object_set_new(root, "name", json_string("site"));
  json_object_set_new(root, "empty", json_array());
  return root;
}

TEST_F(TreeRelease, ATreeHeldOnceGoesWhole) {
  const long before = taken_blocks;
  release_tree(configuration_like(1000));
  EXPECT_EQ(taken_blocks, before);
  release_tree(json_pack("[{s:[]},[],3]", "a"));
  release_tree(json_string("not a container"));
  release_tree(nullptr);
  EXPECT_EQ(taken_blocks, before);
}

// What anyone else still holds stays as it was, down to the last value, and
// goes when they let it go.
TEST_F(TreeRelease, WhatIsHeldElsewhereStays) {
  const long before = taken_blocks;
  {
    json_t* const tree = configuration_like(50);
    json_t* const part = json_object_get(tree, "public");
    const json_ref sources(json_incref(json_object_get(part, "sources")));
    const json_ref element(json_incref(json_array_get(sources.get(), 7)));
    const json_ref odd(json_incref(json_object_getn(part, "sources\0x", 9)));
    const json_ref copy(json_deep_copy(sources.get()));

    release_tree(json_incref(tree));  // not the last reference: nothing goes
    EXPECT_EQ(json_object_size(part), 2U);
    release_tree(tree);
    EXPECT_TRUE(json_equal(sources.get(), copy.get()));
    EXPECT_EQ(sources->refcount, 1U);
    EXPECT_EQ(element->refcount, 2U);
    EXPECT_EQ(json_array_size(odd.get()), 1U);
    EXPECT_EQ(odd->refcount, 1U);
  }
  EXPECT_EQ(taken_blocks, before);
}

}  // namespace
