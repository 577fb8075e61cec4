/*
 * Builds random jansson trees from one engine that every choice draws on, so the seed and the
 * order of calls decide what comes out, and an added or dropped draw shifts what follows it. A
 * root container asks for its members one at a time; each is a scalar or, while the depth allows,
 * another container made the same way. Strings and keys are put together from the tables of
 * pieces, and finished members pass into the container that holds them.
 */
#include "generated_documents.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// Plain text, jansson's escapes, the characters the escape rule holds back
// and their neighbours that it does not, characters of every length, and a
// run longer than the writer's runs.
const std::string_view text_pieces[] = {
    "a"sv,          "/"sv,
    "\""sv,         "\\"sv,
    "\b"sv,         "\f"sv,
    "\n"sv,         "\r"sv,
    "\t"sv,         "\x01"sv,
    "\x1f"sv,       "\0"sv,
    "\x7f"sv,       "\u0080"sv,
    "\u009f"sv,     "\u00a0"sv,
    "\u00e9"sv,     "\u061b"sv,
    "\u061c"sv,     "\u061d"sv,
    "\u200d"sv,     "\u200e"sv,
    "\u200f"sv,     "\u2010"sv,
    "\u2027"sv,     "\u2028"sv,
    "\u202e"sv,     "\u202f"sv,
    "\u2065"sv,     "\u2066"sv,
    "\u2069"sv,     "\u206a"sv,
    "\u0800"sv,     "\uffff"sv,
    "\U0001F600"sv, "\U0010FFFF"sv,
    "Kanal 3 "sv,   "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz"sv,
};

// Overlong forms, a surrogate, beyond U+10FFFF, a lone continuation byte, a
// byte that begins nothing, sequences cut short.
const std::string_view invalid_pieces[] = {
    "\xc0\x80"sv, "\xe0\x80\x80"sv, "\xf0\x80\x80\x80"sv, "\xed\xa0\x80"sv, "\xf4\x90\x80\x80"sv,
    "\x80"sv,     "\xff"sv,         "\xe2\x80"sv,         "\xc2"sv,         "\xf0\x9f\x98"sv,
};

// container picks from these with a literal 4, so the two change together.
const char* const few_names[] = {"a", "b", "c", "d"};

}  // namespace

std::string document_generator::text(const document_shape& shape, bool for_key) {
  std::string text;
  // One text in four has up to 59 pieces, the others at most 5; none at all gives an empty string
  // or key.
  const size_t count = random_() % 4 == 0 ? random_() % 60 : random_() % 6;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view piece = text_pieces[random_() % std::size(text_pieces)];
    // A copy of a document keeps its keys as C texts.
    if (for_key && piece.find('\0') != std::string_view::npos) continue;
    text += piece;
  }
  // The position counts bytes, so the piece may also land inside a character and split it. With 0
  // nothing is drawn here.
  if (shape.invalid_one_in != 0 && random_() % shape.invalid_one_in == 0)
    text.insert(random_() % (text.size() + 1),
                invalid_pieces[random_() % std::size(invalid_pieces)]);
  return text;
}

double document_generator::real() {
  switch (random_() % 5) {
    case 0: {
      // Any bit pattern that is a number.
      double value = 0;
      // Infinities and NaNs, the one pattern in 2048 with every exponent bit set, are drawn again,
      // as json_real refuses them.
      do {
        const uint64_t bits = random_();
        std::memcpy(&value, &bits, sizeof value);
      } while (!std::isfinite(value));
      return value;
    }
    case 1:
      // The shift keeps the sign and spreads the magnitudes: by 63 it leaves only 0 or -1.
      return static_cast<double>(static_cast<int64_t>(random_()) >> (random_() % 64));
    case 2:
      // The exponent runs from -1100 to 999. The largest result stays below 2^1019, so it is
      // finite, while the smallest ones underflow to zero.
      return std::ldexp(static_cast<double>(random_() % 1000000),
                        static_cast<int>(random_() % 2100) - 1100);
    case 3:
      // One decimal between -12 and 6: -73.4 rounds to -73 and gives -7.3.
      return std::round(std::uniform_real_distribution<double>(-120, 60)(random_)) / 10;
    default: {
      const double fixed[] = {
          0.0, -0.0, 1e16, 1e17, 1e21, 1e-5, 5e-324, std::numeric_limits<double>::max(), 0.1};
      return fixed[random_() % std::size(fixed)];
    }
  }
}

json_t* document_generator::scalar(const document_shape& shape) {
  // Four of the eight draws fall to the default, so half of the scalars are strings.
  switch (random_() % 8) {
    case 0:
      return json_null();
    case 1:
      return json_boolean(random_() % 2);
    case 2: {
      const json_int_t fixed[] = {0, -1, std::numeric_limits<json_int_t>::min(),
                                  std::numeric_limits<json_int_t>::max()};
      return json_integer(random_() % 3 == 0
                              ? fixed[random_() % std::size(fixed)]
                              : static_cast<json_int_t>(random_()) >> (random_() % 64));
    }
    case 3:
      return json_real(real());
    default: {
      const std::string value = text(shape, false);
      // The explicit length keeps NUL bytes, and the unchecked call lets through the invalid
      // pieces that json_stringn would refuse.
      return json_stringn_nocheck(value.data(), value.size());
    }
  }
}

json_t* document_generator::value(const document_shape& shape, unsigned depth) {
  // The root passes depth 0, so a shape.depth of 4 allows four levels of containers below it, and
  // 0 gives a root with scalars alone.
  if (depth >= shape.depth || random_() % 3 != 0) return scalar(shape);
  return container(shape, depth + 1, random_() % 2 == 0);
}

json_t* document_generator::container(const document_shape& shape, unsigned depth, bool object) {
  json_t* made = object ? json_object() : json_array();
  const size_t members = random_() % (shape.widest + 1);
  for (size_t i = 0; i < members; ++i) {
    json_t* member = value(shape, depth);
    if (!object) {
      json_array_append_new(made, member);
      continue;
    }
    const std::string key =
        shape.few_names ? std::string(few_names[random_() % 4]) : text(shape, true);
    // A repeated key replaces the earlier value, so an object may end with fewer members than were
    // drawn, and with few_names never more than four.
    json_object_setn_new_nocheck(made, key.data(), key.size(), member);
  }
  return made;
}

json_t* document_generator::document(const document_shape& shape) {
  return container(shape, 0, random_() % 4 != 0);
}
