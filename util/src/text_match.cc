// The text is read with jansson's own grammar: the whitespace it skips, its
// escapes, its numbers (an integer where there is neither a fraction nor an
// exponent), and no NUL in any string. Each token is compared with the tree
// as it is read, so the first difference ends the walk.
#include "text_match.h"

#include <simdjson.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace {

// jansson's own limit; a text nested deeper is refused.
constexpr int deepest = 2048;

// The value is nobody's but its parent's. true, false and null are shared
// by every tree and counted by none.
bool held_only_by_parent(const json_t* value) { return value->refcount == 1; }

class matcher {
 public:
  explicit matcher(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  bool whole(const json_t* tree) {
    skip_whitespace();
    if (!value(tree, 0)) return false;
    skip_whitespace();
    return at_ == end_;
  }

 private:
  bool value(const json_t* tree, int depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return json_is_object(tree) && held_only_by_parent(tree) && depth < deepest &&
               object(tree, depth + 1);
      case '[':
        return json_is_array(tree) && held_only_by_parent(tree) && depth < deepest &&
               array(tree, depth + 1);
      case '"':
        return json_is_string(tree) && held_only_by_parent(tree) &&
               string(json_string_value(tree), json_string_length(tree));
      case 't':
        return json_is_true(tree) && word("true");
      case 'f':
        return json_is_false(tree) && word("false");
      case 'n':
        return json_is_null(tree) && word("null");
      default:
        return number(tree);
    }
  }

  bool object(const json_t* tree, int depth) {
    ++at_;
    skip_whitespace();
    // The iterator only reads; jansson's type lacks the const.
    auto* members = const_cast<json_t*>(tree);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    void* member = json_object_iter(members);
    if (take('}')) return member == nullptr;
    for (;;) {
      if (member == nullptr || at_ == end_ || *at_ != '"') return false;
      if (!string(json_object_iter_key(member), json_object_iter_key_len(member))) return false;
      skip_whitespace();
      if (!take(':')) return false;
      skip_whitespace();
      if (!value(json_object_iter_value(member), depth)) return false;
      member = json_object_iter_next(members, member);
      skip_whitespace();
      if (take('}')) return member == nullptr;
      if (!take(',')) return false;
      skip_whitespace();
    }
  }

  bool array(const json_t* tree, int depth) {
    ++at_;
    skip_whitespace();
    const size_t size = json_array_size(tree);
    if (take(']')) return size == 0;
    for (size_t index = 0;; ++index) {
      if (index == size || !value(json_array_get(tree, index), depth)) return false;
      skip_whitespace();
      if (take(']')) return index + 1 == size;
      if (!take(',')) return false;
      skip_whitespace();
    }
  }

  // The string that begins at the quote under the cursor holds exactly the
  // `size` bytes of `expected`. The text is known to be UTF-8 throughout,
  // so raw bytes need only be compared.
  bool string(const char* expected, size_t size) {
    ++at_;
    // Nearly every string of a document is written as its bytes alone: the
    // text holds them and then the closing quote, and none of them is one
    // that a JSON string must escape.
    if (static_cast<size_t>(end_ - at_) > size && at_[size] == '"' &&
        std::memcmp(at_, expected, size) == 0 && !holds_escaped(at_, size)) {
      at_ += size + 1;
      return true;
    }
    size_t matched = 0;
    while (at_ != end_) {
      const char byte = *at_++;
      if (byte == '"') return matched == size;
      if (static_cast<unsigned char>(byte) < 0x20) return false;
      if (byte != '\\') {
        if (matched == size || expected[matched] != byte) return false;
        ++matched;
        continue;
      }
      char decoded[4];
      size_t length = 1;
      if (!escape(decoded, &length) || size - matched < length ||
          std::memcmp(expected + matched, decoded, length) != 0)
        return false;
      matched += length;
    }
    return false;
  }

  // Whether any of the `size` bytes at `text` is a quote, a backslash or a
  // control character, eight bytes at a time.
  static bool holds_escaped(const char* text, size_t size) {
    constexpr uint64_t ones = 0x0101010101010101U;
    constexpr uint64_t highs = 0x8080808080808080U;
    const auto any_zero = [](uint64_t word) { return ((word - ones) & ~word & highs) != 0; };
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
      uint64_t word = 0;
      std::memcpy(&word, text + at, 8);
      // A byte below 0x20 has no bit of 0xE0; a quote or a backslash becomes 0.
      if (any_zero(word & (0xE0 * ones)) || any_zero(word ^ ('"' * ones)) ||
          any_zero(word ^ ('\\' * ones)))
        return true;
    }
    for (; at < size; ++at) {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (byte < 0x20 || byte == '"' || byte == '\\') return true;
    }
    return false;
  }

  // The escape after a backslash, as UTF-8 in `out`.
  bool escape(char* out, size_t* length) {
    if (at_ == end_) return false;
    const char kind = *at_++;
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        out[0] = kind;
        return true;
      case 'b':
        out[0] = '\b';
        return true;
      case 'f':
        out[0] = '\f';
        return true;
      case 'n':
        out[0] = '\n';
        return true;
      case 'r':
        out[0] = '\r';
        return true;
      case 't':
        out[0] = '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    uint32_t code = 0;
    if (!hex4(&code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low = 0;
      if (!take('\\') || !take('u') || !hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    // A NUL would need JSON_ALLOW_NUL.
    if (code == 0) return false;
    *length = utf8(code, out);
    return true;
  }

  bool hex4(uint32_t* code) {
    if (end_ - at_ < 4) return false;
    const auto [next, error] = std::from_chars(at_, at_ + 4, *code, 16);
    if (error != std::errc() || next != at_ + 4) return false;
    // from_chars takes no sign, so a '-' or '+' fails above.
    at_ = next;
    return true;
  }

  static size_t utf8(uint32_t code, char* out) {
    if (code < 0x80) {
      out[0] = static_cast<char>(code);
      return 1;
    }
    if (code < 0x800) {
      out[0] = static_cast<char>(0xC0 | (code >> 6));
      out[1] = static_cast<char>(0x80 | (code & 0x3F));
      return 2;
    }
    if (code < 0x10000) {
      out[0] = static_cast<char>(0xE0 | (code >> 12));
      out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (code & 0x3F));
      return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
  }

  // jansson reads a whole word of letters, so "truer" is no "true".
  bool word(std::string_view expected) {
    if (static_cast<size_t>(end_ - at_) < expected.size() ||
        std::string_view(at_, expected.size()) != expected)
      return false;
    at_ += expected.size();
    return at_ == end_ || !is_letter(*at_);
  }

  static bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool digits() {
    if (at_ == end_ || !is_digit(*at_)) return false;
    while (at_ != end_ && is_digit(*at_)) ++at_;
    return true;
  }

  // JSON's number grammar, which is jansson's: no leading zero, no '+', a
  // digit on both sides of the point.
  bool number(const json_t* tree) {
    const char* const start = at_;
    if (at_ != end_ && *at_ == '-') ++at_;
    if (at_ != end_ && *at_ == '0') {
      ++at_;
      if (at_ != end_ && is_digit(*at_)) return false;
    } else if (!digits()) {
      return false;
    }
    bool real = false;
    if (at_ != end_ && *at_ == '.') {
      ++at_;
      if (!digits()) return false;
      real = true;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (!digits()) return false;
      real = true;
    }
    if (!held_only_by_parent(tree)) return false;
    if (!real) {
      json_int_t integer = 0;
      const auto [next, error] = std::from_chars(start, at_, integer);
      return error == std::errc() && next == at_ && json_is_integer(tree) &&
             json_integer_value(tree) == integer;
    }
    // Both round correctly; one beyond a double's range, or so small that
    // jansson would make it 0, is left to a fresh parse.
    double real_value = 0;
    const auto [next, error] = std::from_chars(start, at_, real_value);
    if (error != std::errc() || next != at_ || !json_is_real(tree)) return false;
    // By their bits, so that -0.0 is no 0.0.
    return std::bit_cast<uint64_t>(json_real_value(tree)) == std::bit_cast<uint64_t>(real_value);
  }

  bool take(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  void skip_whitespace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
  }

  const char* at_;
  const char* const end_;
};

}  // namespace

bool tree_matches_text(const json_t* tree, std::string_view text) {
  if (tree == nullptr || !simdjson::validate_utf8(text.data(), text.size())) return false;
  return matcher(text).whole(tree);
}
