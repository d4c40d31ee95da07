/*
 * Picks a command by exact, case-sensitive name and lets it check its own arguments, so a bad
 * argument and an unknown name both reach the caller as a failure outcome.
 */
#include "app/host_commands.hpp"

#include "channel/args.hpp"

namespace kelvra::app {

channel::Outcome greet(const channel::Json& message) {
  const auto name = channel::Args(message, "greet").string("name");
  // Must come before value() below, which needs a result that holds a name.
  if (!name) return channel::Outcome::failure(name.error());
  return channel::Outcome::success("Hello, " + name.value() +
                                   "! This greeting was sent from the native side of Kelvra.");
}

channel::Outcome host_command(const std::string& cmd, const channel::Json& message,
                              const Notifier& notifier) {
  if (cmd == "greet") return greet(message);
  if (cmd == "notify") return notify(message, notifier);
  return channel::Outcome::failure("command " + cmd + " not found");
}

}  // namespace kelvra::app
