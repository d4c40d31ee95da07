#pragma once
// Reading a command's arguments from its message, with the one failure text the page sees for a
// missing argument or one of the wrong JSON kind.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.hpp"

namespace kelvra::channel {

// "invalid args `<key>` for command `<command>`: <reason>".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// The arguments of one command: the fields of its message. Each reader fails with the
// invalid-args text, whose reason is "missing required key <key>" or "invalid type: <what was
// given>, expected <kind>" (what was given reads, for instance, "integer `5`" or "sequence").
class Args {
 public:
  // `message` must outlive the readers' calls. Anything but an object has no arguments.
  Args(const nlohmann::json& message, std::string_view command);

  text::Result<std::string> string(std::string_view key) const;
  // A string that is valid UTF-8 and at most `max` characters long; otherwise the reason is
  // "not valid UTF-8" or "longer than <max> characters".
  text::Result<std::string> short_text(std::string_view key, std::size_t max) const;
  // Absent and null both mean "not given".
  text::Result<std::optional<std::string>> optional_string(std::string_view key) const;
  text::Result<nlohmann::json> list(std::string_view key) const;
  text::Result<bool> boolean(std::string_view key) const;

  // The invalid-args text for `key` of this command.
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  const nlohmann::json* find(std::string_view key) const;
  text::Error missing(std::string_view key) const;
  text::Error wrong_kind(std::string_view key, const nlohmann::json& given,
                         std::string_view expected) const;

  const nlohmann::json& message_;
  std::string command_;
};

}  // namespace kelvra::channel
