#include "channel/args.hpp"

#include "channel/json.hpp"
#include "text/utf8.hpp"

namespace kelvra::channel {
namespace {

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean `" + json_text(value) + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + json_text(value) + "`";
    case Json::value_t::number_float:
      return "floating point `" + json_text(value) + "`";
    case Json::value_t::string:
      return "string " + json_text(value);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:  // binary and discarded values never come out of parsed text
      return "value";
  }
}

}  // namespace

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

// The command text is copied, but the message is only referenced, so the object must not outlive
// it.
Args::Args(const Json& message, std::string_view command) : message_(message), command_(command) {}

std::string Args::invalid(std::string_view key, std::string_view reason) const {
  return invalid_args(key, command_, reason);
}

const Json* Args::find(std::string_view key) const {
  // For a message that is an array or a scalar, required readers report a missing key and
  // optional_string reports "not given".
  if (!message_.is_object()) return nullptr;
  const auto found = message_.find(key);
  // Points into the message itself, so it holds only while the message is neither changed nor
  // destroyed.
  return found == message_.end() ? nullptr : &*found;
}

text::Error Args::missing(std::string_view key) const {
  return {invalid(key, "missing required key " + std::string(key))};
}

text::Error Args::wrong_kind(std::string_view key, const Json& given,
                             std::string_view expected) const {
  return {invalid(key, "invalid type: " + describe(given) + ", expected " + std::string(expected))};
}

text::Result<std::string> Args::string(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return missing(key);
  // A present null is a wrong kind here, not a missing key: "invalid type: null, expected a
  // string".
  if (!value->is_string()) return wrong_kind(key, *value, "a string");
  return value->get<std::string>();
}

text::Result<std::string> Args::short_text(std::string_view key, std::size_t max) const {
  auto value = string(key);
  // Passes on the missing-key or wrong-kind failure unchanged; only a real string is measured.
  if (!value) return value;
  const auto length = text::utf8_length(value.value());
  if (!length) return text::Error{invalid(key, "not valid UTF-8")};
  // The limit is inclusive: with max 3, a length of 3 passes and 4 fails.
  if (*length > max)
    return text::Error{invalid(key, "longer than " + std::to_string(max) + " characters")};
  return value;
}

text::Result<std::optional<std::string>> Args::optional_string(std::string_view key) const {
  const Json* value = find(key);
  // Null has to be caught before the kind check, which would otherwise reject it.
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return wrong_kind(key, *value, "a string");
  return std::optional<std::string>(value->get<std::string>());
}

text::Result<bool> Args::boolean(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return missing(key);
  if (!value->is_boolean()) return wrong_kind(key, *value, "a boolean");
  return value->get<bool>();
}

text::Result<Json> Args::list(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return missing(key);
  // Only the outer kind is checked; the elements may be of any kind, so the caller has to check
  // them.
  if (!value->is_array()) return wrong_kind(key, *value, "a sequence");
  return *value;
}

}  // namespace kelvra::channel
