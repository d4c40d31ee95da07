/*
 * Answers a plain command name with an outcome by comparing it with the known names in turn and
 * letting the matching command read its own arguments from the message.
 */
#include "app/greet.hpp"

#include "app/args.hpp"

namespace kelvra::app {

channel::Outcome greet(const channel::Json& message) {
  std::string error;
  const std::string name = text_arg(message, "name", error);
  // An empty error text is what marks the argument as good, so it is tested before the name is
  // used.
  if (!error.empty()) return channel::Outcome::failure(invalid_args("greet", "name", error));
  return channel::Outcome::success("Hello, " + name +
                                   "! This greeting was sent from the native side of Kelvra.");
}

channel::Outcome host_command(const std::string& cmd, const channel::Json& message,
                              const Notifier& notifier) {
  if (cmd == "greet") return greet(message);
  if (cmd == "notify") return notify(message, notifier);
  return channel::Outcome::failure("command " + cmd + " not found");
}

}  // namespace kelvra::app
