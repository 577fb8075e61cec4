#include "json_number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

__extension__ using uint128 = unsigned __int128;

// "%.17g" shows a real by its 17 significant digits, rounded half to even
// from the real's exact value.
constexpr int significant_digits = 17;

// Every real from 1e-6 up to 1e17 times a power of ten from 10^0 to 10^22
// lands in [10^16, 10^17): its 53-bit significand times that power fits in
// 128 bits, and so its 17 digits are found exactly, without a division.
// Nearly every real a document holds is in that range; the rest go the
// general way.
constexpr int most_scale = 22;

constexpr auto powers_of_ten = [] {
  std::array<uint128, most_scale + 1> powers{};
  uint128 power = 1;
  for (uint128& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

constexpr uint64_t least_digits = 10'000'000'000'000'000;  // 10^16
constexpr uint64_t digits_end = 10 * least_digits;

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void write_four_digits(char* out, size_t value) {
  std::memcpy(out, &digit_pairs[2 * (value / 100)], 2);
  std::memcpy(out + 2, &digit_pairs[2 * (value % 100)], 2);
}

// The 17 digits of `value`, which is in [10^16, 10^17).
void write_significant_digits(char* out, uint64_t value) {
  const auto last_eight = static_cast<uint32_t>(value % 100'000'000);
  const uint64_t first_nine = value / 100'000'000;
  const auto fifth_to_ninth = static_cast<uint32_t>(first_nine % 10'000);
  const auto first_five = static_cast<uint32_t>(first_nine / 10'000);
  out[0] = static_cast<char>('0' + first_five / 10'000);
  write_four_digits(out + 1, first_five % 10'000);
  write_four_digits(out + 5, fifth_to_ninth);
  write_four_digits(out + 9, last_eight / 10'000);
  write_four_digits(out + 13, last_eight % 10'000);
}

struct decimal {
  uint64_t digits;  // in [10^16, 10^17)
  int exponent;     // of the first digit
};

// `value`'s 17 significant digits, if it lies where they are found exactly.
bool find_decimal(double value, decimal& found) {
  const auto bits = std::bit_cast<uint64_t>(value);
  constexpr int fraction_bits = 52;
  const auto biased = static_cast<int>((bits >> fraction_bits) & 0x7FF);
  if (biased == 0 || biased == 0x7FF) return false;  // zero, subnormal, or no number
  const uint64_t significand =
      (bits & ((uint64_t{1} << fraction_bits) - 1)) | (uint64_t{1} << fraction_bits);
  const int binary_exponent = biased - 1075;  // value = significand * 2^binary_exponent
  // The value lies in [2^(b + 52), 2^(b + 53)): the first digit's exponent is
  // floor((b + 52) log10 2) or one more. Times 78913 / 2^18, every exponent
  // a real has gives that floor.
  const int least_exponent = ((binary_exponent + fraction_bits) * 78913) >> 18;
  int scale = significant_digits - 1 - least_exponent;
  if (scale < 1 || scale > most_scale) return false;

  const auto scaled = [&](int by, uint128& exact) {
    exact = uint128{significand} * powers_of_ten[static_cast<size_t>(by)];
    return binary_exponent < 0 ? exact >> -binary_exponent : exact << binary_exponent;
  };
  uint128 exact = 0;
  uint128 whole = scaled(scale, exact);
  if (whole >= digits_end) whole = scaled(--scale, exact);
  auto digits = static_cast<uint64_t>(whole);
  if (binary_exponent < 0) {
    const int dropped = -binary_exponent;
    const uint128 rest = exact & ((uint128{1} << dropped) - 1);
    const uint128 half = uint128{1} << (dropped - 1);
    if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
  }
  found = {digits, significant_digits - 1 - scale};
  if (found.digits == digits_end) found = {least_digits, found.exponent + 1};
  return true;
}

// As printf's "%.17g" lays out those digits, and as jansson then writes it:
// fixed from an exponent of -4 to 16, with its trailing zeros dropped, and
// ".0" after a text that would read as an integer; otherwise an exponent,
// without its '+' or leading zeros.
char* write_decimal(char* out, bool negative, decimal value) {
  char digits[significant_digits];
  write_significant_digits(digits, value.digits);
  auto kept = static_cast<size_t>(significant_digits);
  while (kept > 1 && digits[kept - 1] == '0') --kept;
  char* at = out;
  if (negative) *at++ = '-';
  if (value.exponent < -4) {
    *at++ = digits[0];
    if (kept > 1) {
      *at++ = '.';
      at = std::copy(digits + 1, digits + kept, at);
    }
    *at++ = 'e';
    return std::to_chars(at, out + json_number_text_bytes, value.exponent).ptr;
  }
  if (value.exponent < 0) {
    *at++ = '0';
    *at++ = '.';
    at = std::fill_n(at, -value.exponent - 1, '0');
    return std::copy(digits, digits + kept, at);
  }
  const auto whole = static_cast<size_t>(value.exponent) + 1;
  at = std::copy(digits, digits + whole, at);
  *at++ = '.';
  if (kept <= whole) {
    *at++ = '0';
    return at;
  }
  return std::copy(digits + whole, digits + kept, at);
}

char* write_general_real(char* out, double value) {
  char* const end = std::to_chars(out, out + json_number_text_bytes, value,
                                  std::chars_format::general, significant_digits)
                        .ptr;
  char* const exponent = std::find(out, end, 'e');
  if (exponent == end) {
    if (std::find(out, end, '.') != end) return end;
    end[0] = '.';
    end[1] = '0';
    return end + 2;
  }
  char* kept = exponent + 1;
  const char* digits = kept;
  if (*digits == '-') ++kept;
  if (*digits == '-' || *digits == '+') ++digits;
  while (digits + 1 < end && *digits == '0') ++digits;
  return std::copy(digits, static_cast<const char*>(end), kept);
}

}  // namespace

char* write_json_integer(char* out, json_int_t value) {
  return std::to_chars(out, out + json_number_text_bytes, value).ptr;
}

char* write_json_real(char* out, double value) {
  decimal found{};
  if (find_decimal(value, found)) return write_decimal(out, std::signbit(value), found);
  return write_general_real(out, value);
}

char* write_json_literal(char* out, const json_t* value) {
  const auto write = [out](std::string_view text) {
    return std::copy(text.begin(), text.end(), out);
  };
  if (value == nullptr) return nullptr;
  switch (json_typeof(value)) {
    case JSON_INTEGER:
      return write_json_integer(out, json_integer_value(value));
    case JSON_REAL:
      return write_json_real(out, json_real_value(value));
    case JSON_TRUE:
      return write("true");
    case JSON_FALSE:
      return write("false");
    case JSON_NULL:
      return write("null");
    default:
      return nullptr;
  }
}
