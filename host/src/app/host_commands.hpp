#pragma once
// The host's own commands, reached by a plain command name.

#include <string>

#include "app/notify.hpp"
#include "channel/outcome.hpp"

namespace kelvra::app {

// greet: "Hello, <name>! " followed by a fixed sentence about where the greeting came from.
channel::Outcome greet(const channel::Json& message);

// Dispatches a plain command name: greet, notify (sent through `notifier`), or the not-found
// failure for anything else.
channel::Outcome host_command(const std::string& cmd, const channel::Json& message,
                              const Notifier& notifier = {});

}  // namespace kelvra::app
