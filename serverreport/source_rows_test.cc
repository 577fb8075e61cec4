#include "source_rows.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config_reading.h"
#include "json_owner.h"
#include "printable_text.h"
#include "source_columns.h"

namespace {

// The table as it was first written: one printf format for the heading line
// and every row, each row from single look-ups. It restates the layout apart
// from source_columns.h on purpose: a width or an alignment wrong there shows
// here, where an expected output could have taken it in.
std::string model_line(const std::array<std::string, 9>& cells) {
  char line[4096];
  const int length = std::snprintf(
      line, sizeof line, "%-30s %-8s %-10s %-15s %-15s %-18s %-15s %-15s %15s\n", cells[0].c_str(),
      cells[1].c_str(), cells[2].c_str(), cells[3].c_str(), cells[4].c_str(), cells[5].c_str(),
      cells[6].c_str(), cells[7].c_str(), cells[8].c_str());
  return std::string(line, std::min(static_cast<size_t>(length), sizeof line - 1));
}

std::string model_row(const json_t* source, bool schedulable) {
  return model_line({
      text_cell(object_step(source, "registeredName")).c_str(),
      std::to_string(static_cast<long long>(as_integer(object_step(source, "port")))),
      as_truth(object_step(source, "enabled")) ? "true" : "false",
      text_cell(object_step(source, "latency")).c_str(),
      text_cell(object_step(source, "soundProfile")).c_str(),
      text_cell(object_step(source, "class")).c_str(),
      json_cell(object_step(source, "gainOffset")).c_str(),
      schedulable ? "true" : "false",
      json_cell(object_step(object_step(source, "activationSettings"), "actionActivated")).c_str(),
  });
}

TEST(SourceRows, HeadingLineAsTheTableFormatMakesIt) {
  EXPECT_EQ(heading_line(), model_line({"sourceId", "port", "enabled", "latency", "soundProfile",
                                        "class", "gainOffset", "schedulable", "actionActivated"}));
}

// A member value of any type a document may hold there, texts that need
// escaping and that overflow their columns among them.
json_t* random_value(std::mt19937& random) {
  static const char* const texts[] = {"Lobby",
                                      "",
                                      "Caf\u00e9 \u2028",
                                      "a\x1b",
                                      "+3 dB",
                                      "x\x7fy",
                                      "a name much longer than thirty bytes, whole"};
  switch (random() % 10) {
    case 0:
      return json_null();
    case 1:
      return json_boolean(random() % 2);
    case 2:
      return json_integer(static_cast<json_int_t>(random()) - (1 << 30));
    case 3:
      return json_real(static_cast<double>(random() % 181) / 10 - 12);
    case 4:
      return json_real(static_cast<double>(random()) * 1e-30);
    case 5:
      return json_pack("{s:i,s:s}", "value", -3, "unit", "dB");
    case 6:
      return json_pack("[s,i]", texts[random() % std::size(texts)], 1);
    case 7: {
      // "%s" ends a text at its first NUL, whatever comes before or after.
      static const std::string_view with_nul[] = {{"Lob\0by\x1b", 7}, {"a\x1b\0b", 4}, {"\0", 1}};
      const std::string_view text = with_nul[random() % std::size(with_nul)];
      return json_stringn(text.data(), text.size());
    }
    default:
      return json_string(texts[random() % std::size(texts)]);
  }
}

TEST(SourceRows, EachRowAsTheTableFormatMakesIt) {
  static const char* const members[] = {
      "id",    "device",     "registeredName",     "port", "enabled", "latency", "soundProfile",
      "class", "gainOffset", "activationSettings", "other"};
  std::mt19937 random(20261225);
  json_ref sources(json_array());
  for (int i = 0; i < 3000; ++i) {
    json_t* source = json_object();
    for (const char* member : members) {
      if (random() % 8 == 0) continue;
      json_t* value = std::string(member) == "device" && random() % 8 != 0
                          ? json_pack("{s:s}", "id", random() % 4 == 0 ? "other" : "dev")
                          : random_value(random);
      if (std::string(member) == "activationSettings" && random() % 4 != 0)
        value = json_pack("{s:o}", "actionActivated", value);
      json_object_set_new(source, member, value);
    }
    // A key that holds a name and more after a NUL is another key.
    if (random() % 10 == 0) json_object_setn_new(source, "port\0x", 6, json_integer(99));
    if (random() % 50 == 0) {
      json_decref(source);
      source = json_string("no object");
    }
    json_array_append_new(sources.get(), source);
  }
  // One device with an absent id, one with the id most sources have.
  json_ref devices(json_pack("[{},{s:s}]", "id", "dev"));
  sources_index index(devices.get());
  const source_rows rows(sources.get(), index);
  std::vector<size_t> listed;  // the position of each row's source
  for (size_t s = 0; s < json_array_size(sources.get()); ++s) {
    const json_t* source = json_array_get(sources.get(), s);
    if (g_strcmp0(as_text(object_step(object_step(source, "device"), "id")), "dev") == 0 ||
        as_text(object_step(object_step(source, "device"), "id")) == nullptr)
      listed.push_back(s);
  }
  ASSERT_EQ(rows.size(), listed.size());
  ASSERT_GT(rows.size(), 1000U);
  ASSERT_LT(rows.size(), json_array_size(sources.get()));
  // Each row is listed on its source's device, and nowhere else.
  const std::span<const size_t> on_dev = index.on_device("dev");
  const std::span<const size_t> on_absent = index.on_device(nullptr);
  for (size_t row = 0; row < rows.size(); ++row) {
    const json_t* source = json_array_get(sources.get(), listed[row]);
    SCOPED_TRACE("row " + std::to_string(row));
    for (const bool schedulable : {false, true}) {
      std::string printed = "before";
      rows.append(printed, row, schedulable);
      ASSERT_EQ(printed, "before" + model_row(source, schedulable));
    }
    EXPECT_EQ(g_strcmp0(rows.id(row), as_text(object_step(source, "id"))), 0);
    const bool has_device_id = as_text(object_step(object_step(source, "device"), "id")) != nullptr;
    EXPECT_EQ(std::count(on_dev.begin(), on_dev.end(), row), has_device_id ? 1 : 0);
    EXPECT_EQ(std::count(on_absent.begin(), on_absent.end(), row), has_device_id ? 0 : 1);
  }
}

TEST(SourceRows, SourcesThatAreNoArrayGiveNoRows) {
  json_ref sources(json_loads(R"({"a":{"device":{"id":"x"}}})", 0, nullptr));
  json_ref devices(json_loads(R"([{"id":"x"}])", 0, nullptr));
  sources_index index(devices.get());
  EXPECT_EQ(source_rows(sources.get(), index).size(), 0U);
  EXPECT_EQ(source_rows(nullptr, index).size(), 0U);
  EXPECT_TRUE(index.on_device("x").empty());
}

}  // namespace
