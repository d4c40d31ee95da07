#pragma once
// Routes each posted command message to a plug-in or to the host's own command handler.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "channel/outcome.hpp"
#include "channel/plugin.hpp"

namespace kelvra::channel {

// Field reserved for built-in modules of the host; this host has none.
inline constexpr std::string_view kModuleField = "__kelvraModule";

// Where the router's results go. `answer` gets the id to call and the answer's JSON text (valid
// UTF-8). It may be called from any thread (plug-ins answer from their workers); the platform
// layer moves the call onto its main loop.
struct Sinks {
  std::function<void(std::uint32_t id, std::string json)> answer;
  std::function<void(std::string text)> console_error;
};

// The host's own commands: every `cmd` that is not addressed to a plug-in.
using CommandHandler = std::function<Outcome(const std::string& cmd, const Json& message)>;

// One own command that answers later (a dialog waits for the user), through `reply`.
using AsyncCommand = std::function<void(const Json& message, Reply reply)>;

class Router {
 public:
  void add_plugin(std::string name, std::shared_ptr<Plugin> plugin);
  void set_command_handler(CommandHandler handler);
  // Takes `cmd` away from the command handler.
  void add_command(std::string cmd, AsyncCommand command);

  // Parses `text` and answers it exactly once through `sinks.answer` (a message nested too deeply
  // with a failure that says so), or reports a malformed message through `sinks.console_error`
  // without answering.
  void route(std::string_view text, const Sinks& sinks);

  // Lets every plug-in release its resources; later calls do nothing.
  void shutdown();

 private:
  std::map<std::string, std::shared_ptr<Plugin>, std::less<>> plugins_;
  CommandHandler command_handler_;
  std::map<std::string, AsyncCommand, std::less<>> commands_;
  bool shut_down_ = false;
};

}  // namespace kelvra::channel
