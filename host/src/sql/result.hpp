/*
 * Carries either a value or an error text in one variant, so that failures travel as return
 * values. Callers test the result first, then read the side that is present.
 */
#pragma once
// Errors as values: every failure carries the exact text the page will see.

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kelvra::sql {

struct Error {
  std::string text;
};

// Marked nodiscard so that the compiler can warn when a caller drops a result and with it a
// failure.
template <class T>
class [[nodiscard]] Result {
 public:
  // Both constructors are implicit, which lets a function return a plain value or an Error
  // directly. The index, 0 or 1, fixes which side is filled.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // On a failed result this throws std::bad_variant_access, as error() does on a successful one.
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  std::variant<T, Error> state_;
};

using Status = Result<std::monostate>;
// Success with nothing to hand over; the monostate only fills the value side.
inline Status done() { return std::monostate{}; }

inline Error database_error(std::string_view message) {
  return {"error returned from database: " + std::string(message)};
}
inline Error configuration_error(std::string_view reason) {
  return {"error with configuration: " + std::string(reason)};
}
inline Error invalid_data(std::string_view detail) {
  return {"encountered unexpected or invalid data: " + std::string(detail)};
}

inline constexpr const char* kPoolTimedOut = "pool timed out while waiting for an open connection";
inline constexpr const char* kPoolClosed = "attempted to acquire a connection on a closed pool";

}  // namespace kelvra::sql
