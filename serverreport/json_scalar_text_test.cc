/*
 * Holds append_json_scalar to json_dumps itself: the same value goes through both, and the two
 * texts must be equal. Fixed and random reals, the integer limits, the literals and ASCII strings
 * must match, while the values it declines must leave the caller's string alone.
 */
#include "json_scalar_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "json_owner.h"

namespace {

// The fallback text differs from the one appended() gives for a refusal, so two failures never
// compare equal.
std::string dumped(const json_t* value) {
  const json_text text(json_dumps(value, JSON_ENCODE_ANY));
  return text ? text.get() : "(no text)";
}

// A value's text made here, or "(json_dumps)" where it is left to json_dumps.
std::string appended(const json_t* value) {
  // The "[" stands for text already there: code that overwrote `out` rather than appending would
  // lose a byte of its own to substr.
  std::string out = "[";
  if (!append_json_scalar(out, value)) return "(json_dumps)";
  return out.substr(1);
}

// Takes the value over and frees it on return. A failed ASSERT leaves only this helper; the
// calling loop goes on to its next value.
void expect_as_json_dumps(json_ref value) {
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(appended(value.get()), dumped(value.get()));
}

// Reals of every magnitude and of every bit pattern: exponents of one, two
// and three digits either way, the subnormals, the values next to the
// integers and to where "%.17g" changes to an exponent, and the tenths the
// installations hold.
TEST(JsonScalarText, RealsAsJanssonWritesThem) {
  const double fixed[] = {0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          0.1,
                          -11.2,
                          1e16,
                          1e17,
                          1e-4,
                          1e-5,
                          1e21,
                          1e100,
                          1e-100,
                          1e300,
                          5e-324,
                          DBL_MIN,
                          DBL_MAX,
                          -DBL_MAX,
                          123456789012345678.0,
                          0.30000000000000004,
                          2.5e-7,
                          9007199254740993.0};
  for (const double value : fixed) {
    SCOPED_TRACE(value);
    expect_as_json_dumps(json_ref(json_real(value)));
  }
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> tenths(-12.0, 6.0);
  for (int i = 0; i < 30000; ++i) {
    double value = 0;
    const uint64_t bits = random();
    std::memcpy(&value, &bits, sizeof value);
    // json_real refuses infinities and NaN. They are the patterns whose 11 exponent bits are all
    // ones, about 1 in 2048, so some 15 of the 30000 rounds are skipped, the other two checks with
    // them.
    if (!std::isfinite(value)) continue;
    SCOPED_TRACE(value);
    expect_as_json_dumps(json_ref(json_real(value)));
    // A draw of -11.2437 becomes -112.437, rounds to -112 and gives -11.2.
    expect_as_json_dumps(json_ref(json_real(std::round(tenths(random) * 10) / 10)));
    // The same bits read as an integer give whole reals up to about 9.2e18, on both sides of 1e17,
    // where "%.17g" turns to an exponent.
    expect_as_json_dumps(json_ref(json_real(static_cast<double>(static_cast<int64_t>(bits)))));
  }
}

TEST(JsonScalarText, OtherValuesAsJanssonWritesThem) {
  for (const json_int_t value :
       {json_int_t{0}, json_int_t{-12}, json_int_t{65535}, std::numeric_limits<json_int_t>::min(),
        std::numeric_limits<json_int_t>::max()}) {
    SCOPED_TRACE(value);
    expect_as_json_dumps(json_ref(json_integer(value)));
  }
  expect_as_json_dumps(json_ref(json_null()));
  expect_as_json_dumps(json_ref(json_true()));
  expect_as_json_dumps(json_ref(json_false()));
  // Every ASCII byte, NUL included, alone and among others.
  std::string every_byte;
  for (int c = 0; c < 0x80; ++c) {
    // Built and passed with its length, as a NUL would otherwise end the text before it began.
    const std::string one(1, static_cast<char>(c));
    SCOPED_TRACE(c);
    expect_as_json_dumps(json_ref(json_stringn(one.data(), one.size())));
    every_byte += one;
  }
  expect_as_json_dumps(json_ref(json_stringn(every_byte.data(), every_byte.size())));
  expect_as_json_dumps(json_ref(json_string("+3 dB")));
}

TEST(JsonScalarText, LeavesTheRestToJsonDumps) {
  // One string serves all five values, so a stray byte from any refusal shows in the last check.
  std::string out = "kept";
  for (json_t* value : {json_object(), json_array(), json_string("Caf\u00e9"),
                        json_string("\u2028"), static_cast<json_t*>(nullptr)}) {
    const json_ref owner(value);
    EXPECT_FALSE(append_json_scalar(out, value));
  }
  EXPECT_EQ(out, "kept");
}

}  // namespace
