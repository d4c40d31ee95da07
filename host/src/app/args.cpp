/*
 * Looks up text fields in a JSON message and builds the error texts for bad ones. text_arg reports
 * the bare reason, using describe for a value of the wrong kind, and invalid_args puts a key and
 * command in front of such a reason.
 */
#include "app/args.hpp"

namespace kelvra::app {

std::string invalid_args(std::string_view cmd, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(cmd).append("`: ").append(reason);
  return text;
}

std::string describe(const channel::Json& value) {
  switch (value.type()) {
    case channel::Json::value_t::null:
      return "null";
    case channel::Json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case channel::Json::value_t::number_integer:
    case channel::Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case channel::Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    // Arrays and objects are named without their contents, so the text stays short however much
    // the page sent.
    case channel::Json::value_t::array:
      return "sequence";
    case channel::Json::value_t::object:
      return "map";
    default:
      return value.type_name();
  }
}

std::string text_arg(const channel::Json& message, std::string_view key, std::string& error) {
  const auto found = message.is_object() ? message.find(key) : message.end();
  if (!message.is_object() || found == message.end()) {
    error = "missing required key " + std::string(key);
    return {};
  }
  if (!found->is_string()) {
    error = "invalid type: " + describe(*found) + ", expected a string";
    return {};
  }
  // An empty error marks success: the result alone cannot, since an empty string is a valid
  // argument too.
  error.clear();
  return found->get<std::string>();
}

}  // namespace kelvra::app
