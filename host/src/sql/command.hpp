#pragma once
// The bridge's four commands as the page sends them, read from their messages before any work is
// queued.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "sql/errors.hpp"

namespace kelvra::sql {

struct LoadCommand {
  std::string db;
};

// execute or select.
struct StatementCommand {
  bool select = false;
  std::string db;
  std::string query;
  nlohmann::json values;  // always a list
};

struct CloseCommand {
  std::optional<std::string> db;  // none closes every pool
};

using Command = std::variant<LoadCommand, StatementCommand, CloseCommand>;

// The command `word` with its arguments from `message`, or the text the page gets: the first
// argument that is missing or of the wrong kind (in the order db, query, values), or
// "command <word> not found".
Result<Command> decode_command(std::string_view word, const nlohmann::json& message);

}  // namespace kelvra::sql
