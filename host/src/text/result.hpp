#pragma once
// Errors as values at module borders: a value, or the exact text the page or the log will show.

#include <string>
#include <utility>
#include <variant>

namespace kelvra::text {

struct Error {
  std::string text;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }

  // Only when !ok().
  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  std::variant<T, Error> state_;
};

// A step that yields nothing but may fail.
using Status = Result<std::monostate>;
inline Status done() { return std::monostate{}; }

}  // namespace kelvra::text
