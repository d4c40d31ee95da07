#pragma once
// Reading the arguments of the host's own commands, with the failure texts the page sees.

#include <string>
#include <string_view>

#include "channel/outcome.hpp"

namespace kelvra::app {

// "invalid args `<key>` for command `<cmd>`: <reason>".
std::string invalid_args(std::string_view cmd, std::string_view key, std::string_view reason);

// How an argument of the wrong kind is described, e.g. "integer `5`" or "sequence".
std::string describe(const channel::Json& value);

// The text argument `key` of `message`; on failure `error` holds the reason (without the
// invalid-args prefix) and the result is empty.
std::string text_arg(const channel::Json& message, std::string_view key, std::string& error);

}  // namespace kelvra::app
