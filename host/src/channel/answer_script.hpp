#pragma once
// How the host delivers answers and diagnostics to the page.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "channel/json.hpp"

namespace kelvra::channel {

// Answer text longer than this (in characters) is not written into script source: parsing a
// long literal costs the page far more than handing it over as a string.
inline constexpr std::size_t kInlineAnswerLimit = 10'240;
// A JavaScript string cannot hold this many characters.
inline constexpr std::size_t kJsStringLimit = (std::size_t{1} << 30) - 2;

// Whether the answer `json` goes to kAnswerFunctionBody as a string rather than inline: when it
// is longer than kInlineAnswerLimit and still fits in a string of `string_limit` characters.
bool deliver_as_string(std::string_view json, std::size_t string_limit = kJsStringLimit);

// A script that calls window["_" + id] with the value of `json` written inline, or warns on the
// console when no such callback exists.
std::string answer_script(std::uint32_t id, std::string_view json);

// The body of a function with the string arguments `id` (the callback id in decimal) and `json`
// (the answer's JSON text) that does what answer_script does, parsing `json` in the page.
extern const std::string_view kAnswerFunctionBody;

// The DOM event through which the host asks the page to act (the panel's menu, the media keys).
inline constexpr std::string_view kHostActionEvent = "kelvra-host-action";

// A script that dispatches kHostActionEvent on the document with `action` as its detail.
std::string host_action_script(std::string_view action);
// The same for news that names an instant: the detail is {"name": action, "at": at_ms}, with
// `at_ms` in milliseconds since the Unix epoch (the page's Date.now()).
std::string host_action_script(std::string_view action, std::int64_t at_ms);

// The DOM event through which the host hands the page a value it set from outside (the media
// controls' volume): its detail is {name, value}.
inline constexpr std::string_view kHostValueEvent = "kelvra-host-value";

// A script that dispatches kHostValueEvent on the document with `name` and `value`.
std::string host_value_script(std::string_view name, const Json& value);

// console.error with `text` as one JSON string argument.
std::string console_error_script(std::string_view text);

}  // namespace kelvra::channel
