/*
 * Takes one posted message from text to answer. route parses it, wraps the answer sink and both
 * callback ids in a one-shot Reply, then tries the plug-ins, the commands registered by name and
 * the general handler, in that order. Plug-ins and named commands receive the Reply and may answer
 * later, while the general handler returns its outcome at once. Registration fills the maps that
 * route reads, and nothing here locks them.
 */
#include "channel/router.hpp"

#include <exception>
#include <utility>
#include <variant>

#include "channel/command_message.hpp"

namespace kelvra::channel {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// `word` must not be empty, since the search would then never advance. Text joined by a removal is
// not searched again.
std::string remove_all(std::string_view text, std::string_view word) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t found = text.find(word, pos);
    if (found == std::string_view::npos) break;
    out.append(text.substr(pos, found - pos));
    pos = found + word.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

void Router::add_plugin(std::string name, std::shared_ptr<Plugin> plugin) {
  // Registering a name again replaces the earlier plug-in.
  plugins_.insert_or_assign(std::move(name), std::move(plugin));
}

void Router::set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }

void Router::add_command(std::string cmd, AsyncCommand command) {
  commands_.insert_or_assign(std::move(cmd), std::move(command));
}

void Router::route(std::string_view text, const Sinks& sinks) {
  ParsedMessage parsed = parse_command_message(text);
  if (auto* fault = std::get_if<std::string>(&parsed)) {
    if (sinks.console_error) sinks.console_error(std::move(*fault));
    return;
  }
  auto* refused = std::get_if<RefusedMessage>(&parsed);
  auto& message = refused ? refused->message : std::get<CommandMessage>(parsed);

  // The sink and the ids are captured by value because a plug-in may answer after route has
  // returned and `parsed` is gone.
  Reply reply(
      [answer = sinks.answer, ok_id = message.callback, error_id = message.error](Outcome outcome) {
        if (answer) answer(outcome.ok ? ok_id : error_id, std::move(outcome).json());
      });
  // A refused message carries no arguments, so it must be answered before any handler sees it.
  if (refused) return reply(Outcome::failure(std::move(refused->reason)));

  // A throwing handler must still answer; the one-shot reply ignores this if it already did.
  try {
    if (message.fields.contains(kModuleField)) {
      reply(Outcome::failure("command " + message.cmd + " not found"));
      return;
    }
    if (message.cmd.starts_with(kPluginPrefix)) {
      // Every occurrence goes, not just the leading one: "plugin:sql|plugin:load" becomes
      // "sql|load".
      const std::string rest = remove_all(message.cmd, kPluginPrefix);
      const std::size_t bar = rest.find('|');
      // Without a bar this takes the whole text as the name, and the command word stays empty.
      const std::string name = rest.substr(0, bar);
      std::string word;
      if (bar != std::string::npos) {
        const std::size_t next = rest.find('|', bar + 1);
        // Text after a second bar is dropped: for "sql|load|x" the bars are at 3 and 8, so 8 - 3 -
        // 1 = 4 characters give "load".
        word = rest.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
      }
      const auto plugin = plugins_.find(name);
      if (plugin == plugins_.end() || !plugin->second) {
        reply(Outcome::failure("plugin " + name + " not found"));
        return;
      }
      plugin->second->handle(word, message.fields, reply);
      return;
    }
    // An entry holding an empty function is passed over, and the command goes on to the general
    // handler.
    if (const auto own = commands_.find(message.cmd); own != commands_.end() && own->second) {
      own->second(message.fields, reply);
      return;
    }
    if (!command_handler_) {
      reply(Outcome::failure("command " + message.cmd + " not found"));
      return;
    }
    reply(command_handler_(message.cmd, message.fields));
  } catch (const std::exception& e) {
    // This failure also wins over a copy of the reply that the handler kept before throwing; a
    // later answer through it is ignored.
    reply(Outcome::failure(e.what()));
  } catch (...) {
    reply(Outcome::failure("command " + message.cmd + " failed"));
  }
}

void Router::shutdown() {
  if (shut_down_) return;
  // Set before the loop, so a plug-in that calls back into shutdown returns at once.
  shut_down_ = true;
  // One plug-in failing to close must not keep the others from closing.
  for (auto& [name, plugin] : plugins_) {
    try {
      if (plugin) plugin->shutdown();
    } catch (...) {
    }
  }
}

}  // namespace kelvra::channel
