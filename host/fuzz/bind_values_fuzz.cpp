// Arbitrary JSON text as a statement's `values`, on one in-memory connection that keeps its
// statement cache across inputs as the bridge's connections do. Each value must come back as the
// text (or NULL) it is bound as, typed columns must take any value, and named placeholders the
// bridge does not support must fail with their texts.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "check.hpp"
#include "sql/connection.hpp"

namespace {

using kelvra::fuzz::check;
using kelvra::sql::Connection;
using Json = nlohmann::json;

Connection& connection() {
  static Connection* instance = [] {
    auto opened = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, {});
    check(opened.ok(), "in-memory database opens");
    Connection* c = opened.value().release();
    check(c->execute("CREATE TABLE t (i INTEGER, r REAL, x TEXT, n NUMERIC, b BLOB)", Json::array())
              .ok(),
          "table created");
    return c;
  }();
  return *instance;
}

// The value a bound JSON value reads back as from a column without affinity.
Json as_bound(const Json& value) {
  if (value.is_null()) return nullptr;
  if (value.is_string()) return value;
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The rows' text goes to the page as it is, so it must be one JSON list; the parser also refuses
// invalid UTF-8.
Json parse_rows(const std::string& text) {
  Json rows = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  check(!rows.is_discarded() && rows.is_array(), "rows are the text of a JSON list");
  return rows;
}

Json nth(const Json& values, std::size_t n) {
  return values.is_array() && n < values.size() ? values[n] : Json();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json values = Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (values.is_discarded()) return 0;  // the channel refuses such text before any binding
  Connection& db = connection();

  // "?NNN", "$NNN" and a bare "?" (which numbers on from the highest so far) all bind by number.
  const auto row = db.select("SELECT ?1 AS a, ?2 AS b, $3 AS c, ? AS d, ?5 AS e, ?2 AS b2", values);
  check(row.ok(), "binding numbered placeholders never fails");
  const Json first = parse_rows(row.value());
  check(first.size() == 1, "one row");
  const Json& got = first[0];
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (std::size_t i = 0; i < 5; ++i) {
    check(got.at(names[i]) == as_bound(nth(values, i)),
          "a value reads back as the text it is bound as");
  }
  check(got.at("b2") == got.at("b"), "a number used twice binds the same value twice");

  // Every kind of value goes into every kind of column, and the row reads back as JSON text.
  const auto inserted = db.execute("INSERT INTO t VALUES (?, ?, ?, ?, ?)", values);
  check(inserted.ok(), "typed columns take any bound value");
  check(inserted.value().rows_affected == 1, "one row inserted");
  const auto rows = db.select("SELECT * FROM t; DELETE FROM t", values);
  check(rows.ok(), "the inserted row reads back");
  const Json stored = parse_rows(rows.value());
  check(stored.size() == 1, "one row stored");
  for (const auto& [name, value] : stored[0].items()) {
    check(!value.is_number_float() || std::isfinite(value.get<double>()),
          "no infinite number is answered");
  }

  // Named forms the bridge does not bind, checked as they come (binding stops at the first
  // placeholder with no value, so they go first).
  const auto colon = db.select("SELECT :name", values);
  check(!colon.ok() &&
            colon.error() ==
                "encountered unexpected or invalid data: unsupported SQL parameter format: :name",
        "a colon name is refused");
  const auto dollar = db.select("SELECT $name, ?1", values);
  check(!dollar.ok() &&
            dollar.error() ==
                "encountered unexpected or invalid data: parameters with non-integer names "
                "are not currently supported: $name",
        "a non-numeric dollar name is refused");
  return 0;
}
