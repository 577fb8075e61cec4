// simdjson reads the text and validates all of it; the tree is then made with
// jansson's own constructors, so that it is allocated as any jansson tree is
// and released with json_decref.
#include "fast_load.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

static_assert(padded_text::padding >= simdjson::SIMDJSON_PADDING);
static_assert(sizeof(json_int_t) == sizeof(int64_t));

namespace {

// jansson refuses a NUL in any text unless the caller allows one, and we
// decode without JSON_ALLOW_NUL.
bool holds_nul(std::string_view text) {
  return std::memchr(text.data(), '\0', text.size()) != nullptr;
}

// What jansson 2.14 takes from malloc for a value, at most, with the room it
// takes in its array or object (64-bit, malloc's own overhead counted, a
// margin over what was measured: an integer 42 bytes in an array, a short
// string 91, an empty object 237 and 100 a member, an empty array 141 and 13
// an element).
constexpr size_t number_bytes = 48;
constexpr size_t string_bytes = 96;  // and the text's own bytes
constexpr size_t object_bytes = 256;
constexpr size_t member_bytes = 128;  // and the key's own bytes
constexpr size_t array_bytes = 160;
constexpr size_t element_bytes = 24;

// simdjson's types match jansson's values one to one, except for integers
// beyond json_int_t (simdjson's unsigned ones), which jansson refuses, and
// texts with a NUL. simdjson refuses every integer beyond 64 bits and every
// real beyond a double. "-0" is an integer 0 to both; reals are correctly
// rounded by both. Adds to `*tree_bytes` what jansson's tree of `element`
// takes at most.
bool jansson_agrees(simdjson::dom::element element, size_t* tree_bytes) {
  switch (element.type()) {
    case simdjson::dom::element_type::OBJECT: {
      const simdjson::dom::object members = element.get_object().value_unsafe();
      *tree_bytes += object_bytes;
      for (const simdjson::dom::key_value_pair member : members) {
        *tree_bytes += member_bytes + member.key.size();
        if (holds_nul(member.key) || !jansson_agrees(member.value, tree_bytes)) return false;
      }
      return true;
    }
    case simdjson::dom::element_type::ARRAY: {
      const simdjson::dom::array elements = element.get_array().value_unsafe();
      *tree_bytes += array_bytes;
      for (const simdjson::dom::element value : elements) {
        *tree_bytes += element_bytes;
        if (!jansson_agrees(value, tree_bytes)) return false;
      }
      return true;
    }
    case simdjson::dom::element_type::STRING: {
      const std::string_view text = element.get_string().value_unsafe();
      *tree_bytes += string_bytes + text.size();
      return !holds_nul(text);
    }
    case simdjson::dom::element_type::UINT64:
      return false;
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::DOUBLE:
      *tree_bytes += number_bytes;
      return true;
    case simdjson::dom::element_type::BOOL:
    case simdjson::dom::element_type::NULL_VALUE:
      return true;
  }
  return false;
}

// simdjson 3 skips nothing before the text, but a later one might skip a
// byte-order mark, which jansson refuses.
bool starts_with_byte_order_mark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF"); }

// Past this size a document goes to json_loadb: simdjson reserves more than
// thirteen times the text's size, and json_loadb needs no more than the
// text and its tree.
constexpr size_t largest_fast_text = size_t{256} << 20;

// What simdjson 3 reserves for a text of `size` bytes, at most: its
// structural indexes (four bytes a byte), its tape (eight) and its string
// buffer (five thirds), with room for the rounding and its small arrays.
size_t parser_reservation(size_t size) { return size * 4 + size * 8 + size * 5 / 3 + (64 << 10); }

// Whether malloc can give `bytes` here and now. simdjson reserves through
// new (std::nothrow), and jansson through the caller's allocator, either of
// which a caller may make fatal (the report does): neither is started on
// what is not there to be had, asked of malloc itself, which calls no
// handler. Nothing else allocates between this and what it stands for.
bool memory_available(size_t bytes) {
  // NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  void* block = std::malloc(bytes);
  std::free(block);
  // NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  return block != nullptr;
}

// Builds jansson's tree from simdjson's document in the document's order,
// and gives back to the system, as it goes, the pages of simdjson's strings
// that it has copied: the two would otherwise stand side by side whole, the
// peak of a fetch. Nothing reads a string again once its tree is built.
class tree_builder {
 public:
  explicit tree_builder(const simdjson::dom::document& document)
      : base_(document.string_buf.get()), released_(page_below(base_) + page_size_) {}

  json_t* tree_of(simdjson::dom::element element) {
    switch (element.type()) {
      case simdjson::dom::element_type::OBJECT:
        return object_of(element.get_object().value_unsafe());
      case simdjson::dom::element_type::ARRAY:
        return array_of(element.get_array().value_unsafe());
      case simdjson::dom::element_type::STRING: {
        const std::string_view text = element.get_string().value_unsafe();
        json_t* const string = json_stringn_nocheck(text.data(), text.size());
        copied(text);
        return string;
      }
      case simdjson::dom::element_type::INT64:
        return json_integer(element.get_int64().value_unsafe());
      case simdjson::dom::element_type::DOUBLE:
        return json_real(element.get_double().value_unsafe());
      case simdjson::dom::element_type::BOOL:
        return json_boolean(element.get_bool().value_unsafe());
      case simdjson::dom::element_type::NULL_VALUE:
        return json_null();
      case simdjson::dom::element_type::UINT64:
        return nullptr;
    }
    return nullptr;
  }

 private:
  json_t* object_of(simdjson::dom::object members) {
    json_t* object = json_object();
    if (object == nullptr) return nullptr;
    // A repeated key replaces the earlier value where that one stood, as
    // jansson's parser does: it sets members through the same call.
    for (const simdjson::dom::key_value_pair member : members) {
      // jansson copies the key once the value is built, and the value's
      // strings come after the key: a short key waits on the stack, so that
      // they can let its page go; a long one holds back every page from its
      // own on until then.
      char short_key[64];
      const bool held_here = member.key.size() <= sizeof short_key;
      const char* key = member.key.data();
      const unsigned char* const outer_pin = pinned_;
      if (held_here) {
        std::memcpy(short_key, key, member.key.size());
        key = short_key;
      } else if (pinned_ == nullptr) {
        pinned_ = as_bytes(member.key);
      }
      json_t* value = tree_of(member.value);
      pinned_ = outer_pin;
      // The setter consumes the value even when it fails.
      if (value == nullptr ||
          json_object_setn_new_nocheck(object, key, member.key.size(), value) != 0) {
        json_decref(object);
        return nullptr;
      }
    }
    return object;
  }

  json_t* array_of(simdjson::dom::array elements) {
    json_t* array = json_array();
    if (array == nullptr) return nullptr;
    for (const simdjson::dom::element element : elements) {
      json_t* value = tree_of(element);
      if (value == nullptr || json_array_append_new(array, value) != 0) {
        json_decref(array);
        return nullptr;
      }
    }
    return array;
  }

  // simdjson keeps its strings one after another, in the document's order,
  // so every byte before one just copied has been copied too. Pages go a
  // stretch at a time; the first page of the buffer, which may hold the
  // allocator's own record of the block, never does.
  void copied(std::string_view text) { copied_to(as_bytes(text)); }
  void copied_to(const unsigned char* at) {
    const unsigned char* const end = pinned_ != nullptr ? pinned_ : at;
    const std::ptrdiff_t to = page_below(end);
    if (to < released_ + release_stretch) return;
    // Where the system declines, the pages merely stay until the document goes.
    (void)madvise(base_ + released_, static_cast<size_t>(to - released_), MADV_DONTNEED);
    released_ = to;
  }

  static const unsigned char* as_bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
  }
  static constexpr std::ptrdiff_t release_stretch = std::ptrdiff_t{1} << 20;
  // Where the page that holds `at` begins, counted from the buffer's start:
  // below 0 for the buffer's first page.
  std::ptrdiff_t page_below(const unsigned char* at) const {
    const auto within_page = static_cast<std::ptrdiff_t>(reinterpret_cast<uintptr_t>(at) &
                                                         static_cast<uintptr_t>(page_size_ - 1));
    return (at - base_) - within_page;
  }

  // Asked once: every string copied asks where its page begins.
  const std::ptrdiff_t page_size_ = sysconf(_SC_PAGESIZE);
  unsigned char* const base_;
  // What has gone: from the buffer's start, its first page that begins
  // within it, to here.
  std::ptrdiff_t released_;
  // The earliest key whose value is still being built, if any.
  const unsigned char* pinned_ = nullptr;
};

}  // namespace

bool fast_parse(const padded_text& text, simdjson::dom::document* document) {
  const std::string_view bytes = text.text();
  if (starts_with_byte_order_mark(bytes) || bytes.size() > largest_fast_text ||
      !memory_available(parser_reservation(bytes.size())))
    return false;
  simdjson::dom::element root;
  {
    // A parser of its own for every call: its buffers are as large as the
    // text, and keeping them would hold that memory for as long as the
    // caller runs.
    simdjson::dom::parser parser(largest_fast_text);
    if (parser.parse_into_document(*document, bytes.data(), bytes.size(), false).get(root) !=
        simdjson::SUCCESS)
      return false;
  }
  // The tree is built beside simdjson's document, where json_loadb builds
  // it beside the text alone: where there is no room for it here, json_loadb
  // may still have it.
  size_t tree_bytes = 0;
  return jansson_agrees(root, &tree_bytes) && memory_available(tree_bytes);
}

json_t* fast_tree(const simdjson::dom::document& document) {
  return tree_builder(document).tree_of(document.root());
}
