/*
 * Builds error texts by putting a fixed prefix for the kind of failure before the detail, and
 * brings the shared result types into this namespace.
 */
#pragma once
// The bridge's failure texts, each exactly as the page will see it.

#include <string>
#include <string_view>

#include "text/result.hpp"

namespace kelvra::sql {

using text::done;
using text::Error;
using text::Result;
using text::Status;

// The detail "no such table: t" becomes "error returned from database: no such table: t".
inline Error database_error(std::string_view message) {
  return {"error returned from database: " + std::string(message)};
}
inline Error configuration_error(std::string_view reason) {
  return {"error with configuration: " + std::string(reason)};
}
inline Error invalid_data(std::string_view detail) {
  return {"encountered unexpected or invalid data: " + std::string(detail)};
}

// Complete texts, used without a prefix.
inline constexpr const char* kPoolTimedOut = "pool timed out while waiting for an open connection";
inline constexpr const char* kPoolClosed = "attempted to acquire a connection on a closed pool";

}  // namespace kelvra::sql
