#pragma once
// The scripts the host runs in the page to deliver answers and diagnostics.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "channel/outcome.hpp"

namespace kelvra::channel {

// JSON text longer than this (in characters) of an object or array goes through JSON.parse.
inline constexpr std::size_t json_parse_threshold = 10'240;
// A JavaScript string cannot hold this many characters; above it the plain JSON is written.
inline constexpr std::size_t js_string_limit = (std::size_t{1} << 30) - 2;

// Calls window["_" + id] with `value`, or warns on the console when no such callback exists.
std::string answer_script(std::uint32_t id, const Json& value);

// The expression that yields `value` in the page: inline JSON, or JSON.parse('...') for long
// objects and arrays whose quoted text stays below `string_limit`.
std::string value_expression(const Json& value, std::size_t string_limit = js_string_limit);

// console.error with `text` as one JSON string argument.
std::string console_error_script(std::string_view text);

}  // namespace kelvra::channel
