#include "document_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "document_texts.h"
#include "generated_documents.h"
#include "json_owner.h"
#include "printable_text.h"

namespace {

// Blocks of a few bytes, where every character and escape falls across
// boundaries and a failing document has handed some over or none, and the
// report's own.
const size_t block_sizes[] = {4, 5, 16, 61, 1000, document_block_bytes};

void expect_as_reference(json_t* document, size_t block_bytes) {
  SCOPED_TRACE("blocks of " + std::to_string(block_bytes));
  ASSERT_EQ(written_text(document, {}, block_bytes), reference_text(document, {}, block_bytes));
}

void expect_as_reference(json_t* document) {
  for (const size_t block : block_sizes) expect_as_reference(document, block);
}

// Documents of every kind of value, and now and then a string or a key that
// is not UTF-8: jansson's dump gives up at the one, cuts the other short and
// goes on.
TEST(DocumentWriter, GeneratedDocumentsAsJanssonWritesThem) {
  document_generator generator(20250301);
  for (int round = 0; round < 3000; ++round) {
    document_shape shape;
    shape.invalid_one_in = round % 3 == 0 ? 40 : 0;
    const json_ref document(generator.document(shape));
    SCOPED_TRACE("round " + std::to_string(round));
    expect_as_reference(document.get(),
                        block_sizes[static_cast<size_t>(round) % std::size(block_sizes)]);
  }
}

TEST(DocumentWriter, EveryScalarAsJanssonWritesIt) {
  document_generator generator(7);
  const document_shape shape;
  const json_ref array(json_array());
  for (int i = 0; i < 20000; ++i) json_array_append_new(array.get(), generator.scalar(shape));
  expect_as_reference(array.get());
}

TEST(DocumentWriter, EmptyContainersAndDeepOnes) {
  for (const char* text : {"{}", "[]", "[{}]", R"({"a":[],"b":{}})", "[[[[]]]]"}) {
    SCOPED_TRACE(text);
    const json_ref document(json_loads(text, 0, nullptr));
    expect_as_reference(document.get());
  }
  // Deep enough that the indent alone outgrows a request for room.
  json_ref deep(json_string("leaf"));
  for (int depth = 0; depth < 1500; ++depth) {
    json_t* outer = depth % 2 == 0 ? json_array() : json_object();
    if (depth % 2 == 0)
      json_array_append_new(outer, deep.release());
    else
      json_object_set_new(outer, "k", deep.release());
    deep.reset(outer);
  }
  expect_as_reference(deep.get());
}

// Neither an object nor an array: jansson writes nothing of it.
TEST(DocumentWriter, ARootThatIsNoContainerIsTheNullLine) {
  for (json_t* value : {json_integer(3), json_string("x"), json_null()}) {
    const json_ref owner(value);
    EXPECT_EQ(written_text(value, {}, 16), "(null)\n");
    expect_as_reference(value);
  }
}

// A string that is not UTF-8 after text of every length, so that the dump
// gives up before a block is full, just at it and after it, with an escape
// somewhere before the fault or none.
TEST(DocumentWriter, AFailingStringLeavesWhatJanssonLeaves) {
  const std::string befores[] = {"", "ab", "a\"b", "a\\\u2028b\n", "\u00e9\x7f"};
  const std::string faults[] = {"\xff", "\xe2\x80", "\xed\xa0\x80"};
  for (const std::string& before : befores) {
    for (const std::string& fault : faults) {
      for (size_t pad = 0; pad < 80; ++pad) {
        const json_ref document(json_object());
        json_object_set_new(document.get(), "pad", json_string(std::string(pad, 'p').c_str()));
        const std::string text = before + fault + "tail";
        json_object_set_new(document.get(), "s", json_stringn_nocheck(text.data(), text.size()));
        json_object_set_new(document.get(), "after", json_integer(1));
        SCOPED_TRACE(testing::PrintToString(text) + " after " + std::to_string(pad));
        for (const size_t block : {size_t{16}, size_t{64}})
          expect_as_reference(document.get(), block);
      }
    }
  }
}

TEST(DocumentWriter, AKeyThatIsNotUtf8IsCutShortAndTheDocumentGoesOn) {
  const json_ref document(json_object());
  json_object_set_new(document.get(), "a", json_integer(1));
  json_object_setn_new_nocheck(document.get(), "k\n\xff", 3, json_integer(2));
  json_object_setn_new_nocheck(document.get(), "\xc0\x80", 2, json_true());
  EXPECT_EQ(written_text(document.get(), {}, 64), "{\n  \"a\": 1,\n  \"k\\n: 2,\n  \": true\n}\n");
  expect_as_reference(document.get());
}

// A container that holds itself, at the root and further down, after text
// of every length around a block: the dump gives up before its bracket.
TEST(DocumentWriter, AContainerThatHoldsItselfLeavesWhatJanssonLeaves) {
  for (size_t pad = 0; pad < 40; ++pad) {
    SCOPED_TRACE("after " + std::to_string(pad));
    const json_ref root(json_array());
    json_array_append_new(root.get(), json_string(std::string(pad, 'p').c_str()));
    json_t* inner = json_object();
    json_array_append_new(root.get(), inner);
    json_object_set_new(inner, "x", json_string("\u2028"));
    // jansson refuses a container as its own member; through another it takes it.
    json_t* back = json_array();
    json_array_append(back, inner);
    json_object_set_new(inner, "self", back);
    for (const size_t block : {size_t{16}, size_t{32}}) expect_as_reference(root.get(), block);
    json_object_del(inner, "self");

    json_t* holder = json_object();
    json_object_set(holder, "root", root.get());
    json_array_append_new(root.get(), holder);
    for (const size_t block : {size_t{16}, size_t{32}}) expect_as_reference(root.get(), block);
    json_array_remove(root.get(), json_array_size(root.get()) - 1);
  }
}

// A container held twice (by its parents, or by a cache beside the
// document) is no loop: it is written at every place.
TEST(DocumentWriter, AContainerHeldTwiceIsWrittenTwice) {
  const json_ref shared(json_pack("{s:[i,i]}", "k", 1, 2));
  const json_ref root(
      json_pack("{s:O,s:[O,O]}", "a", shared.get(), "b", shared.get(), shared.get()));
  const json_ref cached(json_incref(root.get()));
  expect_as_reference(root.get());
  EXPECT_EQ(written_text(root.get(), {}, 16).find("(null)"), std::string::npos);
}

// On one line, as the tables' JSON cells show a value: the text json_dumps
// gives at JSON_ENCODE_ANY, escaped after, or "(null)" where it gives none.
std::string one_line_text(const json_t* value, size_t block_bytes) {
  std::string text;
  document_blocks out([&](const char* part, size_t size) { text.append(part, size); }, block_bytes);
  const bool whole = write_one_line(out, value);
  out.finish();
  return whole ? text : "(null)";
}

void expect_as_json_cell(json_ref value) {
  ASSERT_NE(value, nullptr);
  const std::string cell = json_cell(value.get()).c_str();
  for (const size_t block : {size_t{4}, size_t{61}, document_block_bytes})
    ASSERT_EQ(one_line_text(value.get(), block), cell) << "blocks of " << block;
}

// Reals of every magnitude and of every bit pattern: exponents of one, two
// and three digits either way, the subnormals, the values next to the
// integers and to where "%.17g" changes to an exponent, and the tenths the
// installations hold.
TEST(DocumentWriterOneLine, RealsAsJanssonWritesThem) {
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
    expect_as_json_cell(json_ref(json_real(value)));
  }
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> tenths(-12.0, 6.0);
  for (int i = 0; i < 30000; ++i) {
    double value = 0;
    const uint64_t bits = random();
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    SCOPED_TRACE(value);
    expect_as_json_cell(json_ref(json_real(value)));
    expect_as_json_cell(json_ref(json_real(std::round(tenths(random) * 10) / 10)));
    expect_as_json_cell(json_ref(json_real(static_cast<double>(static_cast<int64_t>(bits)))));
  }
}

// Most reals have their 17 digits worked out exactly in integers: the ones
// from 1e-6 to 1e17, tried here with every significand length, across both
// ends of that range and where "%.17g" changes to an exponent, and at the
// halves between two 17-digit texts, which round to the even one.
TEST(DocumentWriterOneLine, RealsWorkedOutExactlyAsJanssonWritesThem) {
  std::mt19937_64 random(20270102);
  for (int i = 0; i < 20000; ++i) {
    const double significand = 1.0 + static_cast<double>(random() >> 11) * 0x1p-53;
    const int exponent = static_cast<int>(random() % 90) - 30;  // 2^-30 to 2^59
    const double value = std::ldexp(significand, exponent);
    // An integer part of up to five digits and an odd number of halves,
    // quarters, ... 2^-k: 17 or 18 significant digits ending in a 5.
    const double half_way = static_cast<double>(random() % 100000) +
                            std::ldexp(static_cast<double>((random() % (1U << 20)) | 1),
                                       -static_cast<int>(random() % 37) - 1);
    const double power = std::pow(10.0, static_cast<int>(random() % 26) - 8);
    for (const double real :
         {value, -value, half_way, std::nextafter(power, 0.0), std::nextafter(power, 1e300)}) {
      SCOPED_TRACE(real);
      expect_as_json_cell(json_ref(json_real(real)));
    }
  }
}

TEST(DocumentWriterOneLine, OtherScalarsAsJanssonWritesThem) {
  for (const json_int_t value :
       {json_int_t{0}, json_int_t{-12}, json_int_t{65535}, std::numeric_limits<json_int_t>::min(),
        std::numeric_limits<json_int_t>::max()}) {
    SCOPED_TRACE(value);
    expect_as_json_cell(json_ref(json_integer(value)));
  }
  expect_as_json_cell(json_ref(json_null()));
  expect_as_json_cell(json_ref(json_true()));
  expect_as_json_cell(json_ref(json_false()));
  // Every ASCII byte, NUL and DEL included, alone and among others, and the
  // characters beyond ASCII that the escape rule holds back or lets pass.
  std::string every_byte;
  for (int c = 0; c < 0x80; ++c) {
    const std::string one(1, static_cast<char>(c));
    SCOPED_TRACE(c);
    expect_as_json_cell(json_ref(json_stringn(one.data(), one.size())));
    every_byte += one;
  }
  expect_as_json_cell(json_ref(json_stringn(every_byte.data(), every_byte.size())));
  for (const char* text : {"+3 dB", "Caf\u00e9", "\u2028\n", "\u0085\u061c\u202e\u2069x"})
    expect_as_json_cell(json_ref(json_string(text)));
  const std::string not_utf8 = "ab\xff";
  expect_as_json_cell(json_ref(json_stringn_nocheck(not_utf8.data(), not_utf8.size())));
}

// Containers of every kind of value, and now and then a string or a key that
// is not UTF-8, and a container that holds itself: json_dumps gives no text.
TEST(DocumentWriterOneLine, ContainersAsJanssonWritesThem) {
  document_generator generator(20270102);
  for (int round = 0; round < 2000; ++round) {
    document_shape shape;
    shape.invalid_one_in = round % 3 == 0 ? 40 : 0;
    SCOPED_TRACE("round " + std::to_string(round));
    expect_as_json_cell(json_ref(generator.document(shape)));
  }
  for (const char* text : {"{}", "[]", "[{}, []]", R"({"value": 6, "unit": "dB"})"})
    expect_as_json_cell(json_ref(json_loads(text, 0, nullptr)));
  const json_ref loop(json_array());
  json_t* inner = json_array();
  json_array_append_new(loop.get(), inner);
  json_array_append(inner, loop.get());
  EXPECT_EQ(one_line_text(loop.get(), 16), "(null)");
  json_array_clear(inner);
}

}  // namespace
