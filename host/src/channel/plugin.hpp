#pragma once
// A plug-in reached through "plugin:<name>|<command>" messages.

#include <string>

#include "channel/outcome.hpp"

namespace kelvra::channel {

class Plugin {
 public:
  virtual ~Plugin() = default;
  // Called on the main thread with the command word and the whole parsed message (arguments are
  // its fields). Must not block: long work goes elsewhere and answers through `reply` later.
  virtual void handle(const std::string& command, const Json& message, Reply reply) = 0;
  // Called once when the application exits, on the main thread.
  virtual void shutdown() {}
};

}  // namespace kelvra::channel
