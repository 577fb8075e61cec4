#include "source_rows.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "config_reading.h"
#include "json_scalar_text.h"
#include "output.h"
#include "printable_text.h"
#include "text_escape.h"

namespace {

// The members of a source that its row shows, found in one walk over them.
struct source_members {
  const json_t* id = nullptr;
  const json_t* device = nullptr;
  const json_t* registered_name = nullptr;
  const json_t* port = nullptr;
  const json_t* enabled = nullptr;
  const json_t* latency = nullptr;
  const json_t* sound_profile = nullptr;
  const json_t* source_class = nullptr;
  const json_t* gain_offset = nullptr;
  const json_t* activation_settings = nullptr;

  // Keys match as json_object_get matches them: whole, by length and bytes.
  void take(std::string_view key, const json_t* value) {
    const struct {
      std::string_view name;
      decltype(&source_members::id) member;
    } names[] = {
        {"id", &source_members::id},
        {"device", &source_members::device},
        {"registeredName", &source_members::registered_name},
        {"port", &source_members::port},
        {"enabled", &source_members::enabled},
        {"latency", &source_members::latency},
        {"soundProfile", &source_members::sound_profile},
        {"class", &source_members::source_class},
        {"gainOffset", &source_members::gain_offset},
        {"activationSettings", &source_members::activation_settings},
    };
    for (const auto& name : names) {
      if (name.name == key) {
        this->*name.member = value;
        return;
      }
    }
  }
};

void pad(std::string& out, size_t from, size_t width) {
  const size_t written = out.size() - from;
  if (written < width) out.append(width - written, ' ');
}

// A cell filled on the right to `width`, and the blank after it.
void append_left(std::string& out, std::string_view text, size_t width) {
  const size_t from = out.size();
  out += text;
  pad(out, from, width);
  out += ' ';
}

void append_text_cell(std::string& out, const json_t* value, size_t width) {
  append_left(out, text_cell(value).c_str(), width);
}

// A value's one-line JSON text, escaped as every json_dumps text is.
void append_json_cell(std::string& out, const json_t* value) {
  const size_t from = out.size();
  if (!append_json_scalar(out, value)) {
    out += json_cell(value).c_str();
    return;
  }
  // The C0 controls are escaped already; DEL in a string is not.
  std::optional<std::string> escaped =
      escaped_copy(std::string_view(out).substr(from), c0_controls::kept);
  if (escaped) out.replace(from, std::string::npos, *escaped);
}

}  // namespace

source_rows::source_rows(const json_t* sources, sources_index& devices) {
  array_walk(sources, [&](const json_t* source) { add(source, devices); });
}

void source_rows::add(const json_t* source, sources_index& devices) {
  source_members members;
  const char* key = nullptr;
  size_t key_length = 0;
  json_t* value = nullptr;
  json_object_keylen_foreach(const_cast<json_t*>(source), key, key_length, value) {
    members.take(std::string_view(key, key_length), value);
  }

  const char* device_id = as_text(object_step(members.device, "id"));
  // A source that no device lists is never printed, and takes no room.
  if (!devices.lists(device_id)) return;
  row r{as_text(members.id), device_id, text_.size(), 0, 0};
  append_text_cell(text_, members.registered_name, 30);
  char port[24];
  const std::to_chars_result made =
      std::to_chars(port, port + sizeof port, static_cast<long long>(as_integer(members.port)));
  append_left(text_, std::string_view(port, static_cast<size_t>(made.ptr - port)), 8);
  append_left(text_, as_truth(members.enabled) ? "true" : "false", 10);
  append_text_cell(text_, members.latency, 15);
  append_text_cell(text_, members.sound_profile, 15);
  append_text_cell(text_, members.source_class, 18);
  const size_t gain_from = text_.size();
  append_json_cell(text_, members.gain_offset);
  pad(text_, gain_from, 15);
  text_ += ' ';
  r.schedulable_at = text_.size();
  // Right-aligned: the text is written first, then moved behind its fill.
  const size_t action_from = text_.size();
  append_json_cell(text_, object_step(members.activation_settings, "actionActivated"));
  const size_t action_bytes = text_.size() - action_from;
  if (action_bytes < 15) text_.insert(action_from, 15 - action_bytes, ' ');
  text_ += '\n';
  r.end = text_.size();
  devices.add(device_id, rows_.size());
  rows_.push_back(r);
}

std::string_view answer_cell(bool schedulable) {
  return schedulable ? "true            " : "false           ";
}

std::string_view source_rows::before_answer(size_t row) const {
  return std::string_view(text_).substr(rows_[row].begin,
                                        rows_[row].schedulable_at - rows_[row].begin);
}

std::string_view source_rows::after_answer(size_t row) const {
  return std::string_view(text_).substr(rows_[row].schedulable_at,
                                        rows_[row].end - rows_[row].schedulable_at);
}

void source_rows::print(size_t row, bool schedulable) const {
  for (const std::string_view part :
       {before_answer(row), answer_cell(schedulable), after_answer(row)})
    write_out(part.data(), part.size());
}
