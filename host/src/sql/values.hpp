#pragma once
// How JSON values become statement parameters.

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sql/errors.hpp"

namespace kelvra::sql {

using Json = nlohmann::json;

// Binds `values` (a JSON array) by SQLite's own parameter numbering: "?" and "?NNN" take value
// NNN, "$NNN" takes value NNN; other named forms are refused. Binding stops at the first
// parameter whose value is not there, leaving it and the rest NULL.
Status bind_values(sqlite3_stmt* statement, const Json& values);

}  // namespace kelvra::sql
