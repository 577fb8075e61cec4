/*
 * Checks sources_index against a plain nested loop over devices and sources. Both ways give pairs
 * of device position and source position, and random documents must yield the same pairs in the
 * same order. The seed is fixed, so a failing round comes back on the next run.
 */
#include "sources_index.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "config_reading.h"
#include "json_owner.h"

namespace {

// The table's rows as the plain nested walk finds them: for every device,
// every source whose device id equals the device's by g_strcmp0.
std::vector<std::pair<size_t, size_t>> nested_walk_rows(const json_t* devices,
                                                        const json_t* sources) {
  std::vector<std::pair<size_t, size_t>> rows;
  for (size_t d = 0; d < json_array_size(devices); ++d) {
    const char* device_id = as_text(object_step(json_array_get(devices, d), "id"));
    for (size_t s = 0; s < json_array_size(sources); ++s) {
      const json_t* source = json_array_get(sources, s);
      // g_strcmp0 takes two nulls as equal, so a source with an absent device id belongs to every
      // device whose id is absent.
      if (g_strcmp0(as_text(object_step(object_step(source, "device"), "id")), device_id) == 0)
        rows.emplace_back(d, s);
    }
  }
  return rows;
}

// Goes through the index in the order it needs: number the devices, ask for each source's device,
// list the rows, then read each device's span.
std::vector<std::pair<size_t, size_t>> indexed_rows(const json_t* devices, const json_t* sources) {
  sources_index index(devices);
  std::vector<size_t> device_of_row;
  std::vector<size_t> source_of_row;
  for (size_t s = 0; s < json_array_size(sources); ++s) {
    const size_t device = index.device_of(
        as_text(object_step(object_step(json_array_get(sources, s), "device"), "id")));
    // Skipped sources take no row number, so rows and source positions drift apart. If source 0 is
    // skipped and source 1 kept, row 0 stands for source 1, which source_of_row remembers.
    if (device == sources_index::no_device) continue;
    device_of_row.push_back(device);
    source_of_row.push_back(s);
  }
  index.list_rows(device_of_row);
  std::vector<std::pair<size_t, size_t>> rows;
  for (size_t d = 0; d < json_array_size(devices); ++d) {
    const char* device_id = as_text(object_step(json_array_get(devices, d), "id"));
    // A device id that stands twice gets the same span both times, just as the nested walk finds
    // its sources again.
    for (const size_t row : index.on_device(device_id)) rows.emplace_back(d, source_of_row[row]);
  }
  return rows;
}

// An id of the kinds the table must tell apart: a few shared texts, texts
// that differ only in case, and absent ids of several shapes.
json_t* random_id_holder(std::mt19937& random, const char* member) {
  static const char* const ids[] = {"dev-1", "DEV-1", "dev-2", "dev-3", "", "dev-1 "};
  json_t* holder = json_object();
  switch (random() % 9) {
    case 0:
      break;  // no id at all
    case 1:
      json_object_set_new(holder, member, json_integer(1));
      break;
    case 2:
      json_object_set_new(holder, member, json_null());
      break;
    default:
      // Six of the nine cases end here, so shared ids are frequent enough for devices and sources
      // to meet.
      json_object_set_new(holder, member, json_string(ids[random() % std::size(ids)]));
  }
  return holder;
}

TEST(SourcesIndex, FindsTheRowsOfTheNestedWalk) {
  std::mt19937 random(20261223);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    json_ref devices(json_array());
    json_ref sources(json_array());
    // From 0 to 7 devices, so a configuration without devices is tried too.
    const size_t device_count = random() % 8;
    for (size_t i = 0; i < device_count; ++i) {
      if (random() % 10 == 0)
        json_array_append_new(devices.get(), json_string("not an object"));
      else if (i > 0 && random() % 6 == 0)  // the same device twice
        json_array_append(devices.get(), json_array_get(devices.get(), i - 1));
      else
        json_array_append_new(devices.get(), random_id_holder(random, "id"));
    }
    const size_t source_count = random() % 20;
    for (size_t i = 0; i < source_count; ++i) {
      json_t* source = json_object();
      switch (random() % 8) {
        case 0:
          break;  // no "device"
        case 1:
          json_object_set_new(source, "device", json_string("dev-1"));
          break;
        default:
          json_object_set_new(source, "device", random_id_holder(random, "id"));
      }
      json_array_append_new(sources.get(), source);
    }
    // The vectors are compared whole, so a row that is missing, doubled or out of order fails the
    // round.
    EXPECT_EQ(indexed_rows(devices.get(), sources.get()),
              nested_walk_rows(devices.get(), sources.get()));
  }
}

}  // namespace
