#include "app/greet.hpp"

namespace kelvra::app {
namespace {

// How an argument of the wrong kind is described, e.g. "integer `5`" or "sequence".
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
    case channel::Json::value_t::array:
      return "sequence";
    case channel::Json::value_t::object:
      return "map";
    default:
      return value.type_name();
  }
}

}  // namespace

channel::Outcome greet(const channel::Json& message) {
  const std::string prefix = "invalid args `name` for command `greet`: ";
  const auto name = message.is_object() ? message.find("name") : message.end();
  if (!message.is_object() || name == message.end()) return channel::Outcome::failure(prefix + "missing required key name");
  if (!name->is_string()) {
    return channel::Outcome::failure(prefix + "invalid type: " + describe(*name) + ", expected a string");
  }
  return channel::Outcome::success("Hello, " + name->get<std::string>() +
                                   "! This greeting was sent from the native side of Kelvra.");
}

channel::Outcome host_command(const std::string& cmd, const channel::Json& message) {
  if (cmd == "greet") return greet(message);
  return channel::Outcome::failure("command " + cmd + " not found");
}

}  // namespace kelvra::app
