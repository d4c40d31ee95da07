#pragma once
// How JSON values become statement parameters, and the UTF-8 checks on text from SQLite.

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sql/result.hpp"

namespace kelvra::sql {

using Json = nlohmann::json;

// Binds `values` (a JSON array) by SQLite's own parameter numbering: "?" and "?NNN" take value
// NNN, "$NNN" takes value NNN; other named forms are refused. Binding stops at the first
// parameter whose value is not there, leaving it and the rest NULL.
Status bind_values(sqlite3_stmt* statement, const Json& values);

// Length of the well-formed UTF-8 sequence at the start of `text` (not empty), or 0 if it is
// malformed.
std::size_t utf8_sequence_length(std::string_view text);
bool is_valid_utf8(std::string_view text);
// Replaces every malformed sequence with U+FFFD, so the text can always be sent as JSON.
std::string to_valid_utf8(std::string_view text);

}  // namespace kelvra::sql
