#include "channel/command_message.hpp"

#include <limits>

namespace kelvra::channel {
namespace {

// nlohmann keeps non-negative integers as unsigned and negative ones as signed; floats such as
// 1.0 are not ids.
bool read_id(const Json& object, const char* key, std::uint32_t& out, std::string& error) {
  const auto it = object.find(key);
  if (it == object.end()) {
    error = std::string("missing field `") + key + "`";
    return false;
  }
  if (!it->is_number_unsigned() ||
      it->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    error = std::string("invalid field `") + key + "`: expected an unsigned 32-bit integer";
    return false;
  }
  out = static_cast<std::uint32_t>(it->get<std::uint64_t>());
  return true;
}

// Counts brackets outside strings. Text that is not JSON may be misjudged, but it fails to parse
// anyway; for JSON text the count is exact.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// The top level of a message nested too deeply: nlohmann's parser keeps its own stack rather
// than recursing, so it reads the whole text safely; every array and object below the top level
// is dropped as it is read, leaving nothing that a copy or a print would recurse into.
Json parse_top_level(std::string_view text) {
  return Json::parse(text, [](int depth, Json::parse_event_t event, const Json&) {
    const bool opens =
        event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    return !opens || depth == 0;
  });
}

}  // namespace

ParsedMessage parse_command_message(std::string_view text) {
  const bool too_deep = nests_deeper_than(text, kMaxMessageDepth);
  Json parsed;
  try {
    parsed = too_deep ? parse_top_level(text) : Json::parse(text);
  } catch (const Json::exception& e) {
    return std::string(e.what());
  }
  if (!parsed.is_object()) return std::string("command message is not a JSON object");

  CommandMessage message;
  const auto cmd = parsed.find("cmd");
  if (cmd == parsed.end()) return std::string("missing field `cmd`");
  if (!cmd->is_string()) return std::string("invalid field `cmd`: expected a string");
  message.cmd = cmd->get<std::string>();

  std::string error;
  if (!read_id(parsed, "callback", message.callback, error)) return error;
  if (!read_id(parsed, "error", message.error, error)) return error;
  if (too_deep) {
    return RefusedMessage{std::move(message), "command message is nested deeper than " +
                                                  std::to_string(kMaxMessageDepth) + " levels"};
  }
  message.fields = std::move(parsed);
  return message;
}

}  // namespace kelvra::channel
