#pragma once
// The JSON message the page posts for one command.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "channel/outcome.hpp"

namespace kelvra::channel {

struct CommandMessage {
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  // The whole object as posted; arguments are its other fields.
  Json fields;
};

// A message that names whom to answer but cannot be carried out: it is answered with `reason` as
// a failure. `message` holds the command and both ids, and none of the arguments.
struct RefusedMessage {
  CommandMessage message;
  std::string reason;
};

// The message, a refused one, or the text to report on the page's console. No answer can be sent
// for a malformed message: without valid ids there is nobody to answer.
using ParsedMessage = std::variant<CommandMessage, RefusedMessage, std::string>;

// Deepest nesting of arrays and objects a message may have, itself counted. Copying and printing
// a JSON value recurse once per level, so a message nested 100,000 deep would overflow the stack;
// the page's own messages nest three levels at most. A deeper message is refused.
inline constexpr std::size_t kMaxMessageDepth = 128;

ParsedMessage parse_command_message(std::string_view text);

}  // namespace kelvra::channel
