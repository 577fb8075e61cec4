// bench_mask_lists: the report's mask lists as one JSON object, a list of
// masks for each document the report masks, each mask its path already split
// as the report splits it and its replacement (null: the member goes). The
// jq peer applies them, so that it hides what the report hides.
#include <jansson.h>

#include <cstdio>
#include <span>

#include "document_masks.h"
#include "json_owner.h"

namespace {

json_t* masks_as_json(std::span<const mask_entry> masks) {
  json_t* list = json_array();
  for (const mask_entry& mask : masks) {
    json_t* path = json_array();
    const string_vector components = mask_components(mask);
    for (gchar** component = components.get(); *component != nullptr; ++component)
      json_array_append_new(path, json_string(*component));
    json_array_append_new(list,
                          json_pack("{s:o, s:s?}", "path", path, "replacement", mask.replacement));
  }
  return list;
}

}  // namespace

int main() {
  const json_ref lists(json_object());
  json_object_set_new(lists.get(), "settings", masks_as_json(settings_masks));
  json_object_set_new(lists.get(), "configuration", masks_as_json(configuration_masks));
  json_object_set_new(lists.get(), "data-store", masks_as_json(data_store_masks));
  const json_text text(lists ? json_dumps(lists.get(), JSON_INDENT(2)) : nullptr);
  if (!text || std::printf("%s\n", text.get()) < 0 || std::fflush(stdout) != 0) {
    (void)std::fprintf(stderr, "bench_mask_lists: the lists could not be written\n");
    return 1;
  }
  return 0;
}
