#pragma once
// How JSON values become statement parameters and result columns become JSON.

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

// The current row's column `index`, by storage class.
Json column_value(sqlite3_stmt* statement, int index);

bool is_valid_utf8(std::string_view text);
// Replaces every malformed sequence with U+FFFD, so the text can always be sent as JSON.
std::string to_valid_utf8(std::string_view text);

}  // namespace kelvra::sql
