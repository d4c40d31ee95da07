#include "sql/values.hpp"

#include <cstdint>
#include <limits>
#include <optional>

#include "channel/json.hpp"

namespace kelvra::sql {
namespace {

// The digits after a "?" or "$"; nullopt when they are not all digits. Saturates instead of
// overflowing, which still reads as "more than the values given".
std::optional<std::uint64_t> parameter_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(c - '0');
    n = n > (kMax - d) / 10 ? kMax : n * 10 + d;
  }
  return n;
}

int bind_one(sqlite3_stmt* statement, int index, const Json& value) {
  auto bind_text = [&](const std::string& text) {
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  };
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return sqlite3_bind_null(statement, index);
    case Json::value_t::string:
      return bind_text(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
      return bind_text(value.get<bool>() ? "true" : "false");
    default:  // numbers, arrays, objects and binary travel as their compact JSON text
      return bind_text(channel::json_text(value));
  }
}

}  // namespace

Status bind_values(sqlite3_stmt* statement, const Json& values) {
  const std::uint64_t given = values.is_array() ? values.size() : 0;
  const int count = sqlite3_bind_parameter_count(statement);
  for (int index = 1; index <= count; ++index) {
    const char* raw = sqlite3_bind_parameter_name(statement, index);
    std::uint64_t number = static_cast<std::uint64_t>(index);
    if (raw != nullptr) {
      std::string_view name = raw;
      auto digits = parameter_number(name.substr(1));
      if (name[0] == '?') {
        number = digits.value_or(number);
      } else if (name[0] == '$') {
        if (!digits)
          return invalid_data("parameters with non-integer names are not currently supported: " +
                              std::string(name));
        number = *digits;
      } else {
        return invalid_data("unsupported SQL parameter format: " + std::string(name));
      }
    }
    // "$0" names no value; like a number past the end it stops the binding.
    if (number == 0 || number > given) break;
    int rc = bind_one(statement, index, values[static_cast<std::size_t>(number - 1)]);
    if (rc != SQLITE_OK) return database_error(sqlite3_errstr(rc));
  }
  return done();
}

}  // namespace kelvra::sql
