/*
 * Exercises single connections on a small database file, running SQL through execute and select
 * with a statement cache of a chosen size. select returns its rows as finished JSON text, so
 * results are compared as strings. The raw SQLite handle is used alongside to list the statements
 * still prepared and to read a value without the JSON step.
 */
#include "sql/connection.hpp"

#include <gtest/gtest.h>

#include <set>

#include "sql/connection_string.hpp"
#include "support.hpp"

namespace kelvra::sql {
namespace {

using testing::Json;

// Walks SQLite's own list of the connection's statements. A multiset keeps duplicates, so the same
// text prepared twice would count as 2.
std::multiset<std::string> prepared(sqlite3* db) {
  std::multiset<std::string> texts;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
    texts.insert(sqlite3_sql(s));
  return texts;
}

class ConnectionTest : public ::testing::Test {
 protected:
  std::unique_ptr<Connection> open(std::size_t cache_capacity) {
    auto file = dir.path() / "c.db";
    // The file has to be created first, because the connection below is opened without
    // SQLITE_OPEN_CREATE. EXPECT is used throughout since ASSERT cannot return from a function
    // that has a result.
    EXPECT_TRUE(create_database(file_uri(file), {}).ok());
    auto opened = Connection::open(file_uri(file), SQLITE_OPEN_READWRITE,
                                   {.statement_cache_capacity = cache_capacity});
    EXPECT_TRUE(opened.ok()) << opened.error();
    auto connection = std::move(opened.value());
    EXPECT_TRUE(connection->execute("CREATE TABLE t(x INTEGER)", Json::array()).ok());
    return connection;
  }
  testing::TempDir dir;
};

TEST_F(ConnectionTest, ReusedStatementsForgetTheirLastValues) {
  auto c = open(100);
  const std::string insert = "INSERT INTO t VALUES (?)";
  ASSERT_TRUE(c->execute(insert, {5}).ok());
  // SQLite keeps bound values when a statement is reset. Without clearing them, this second run
  // would store 5 again instead of NULL.
  ASSERT_TRUE(c->execute(insert, Json::array()).ok());
  auto rows = c->select("SELECT x FROM t ORDER BY rowid", Json::array());
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows.value(), R"([{"x":5},{"x":null}])");
  // Two runs, one prepared statement: the second came from the cache.
  EXPECT_EQ(prepared(c->handle()).count(insert), 1u);
  // A statement stopped by an error is ready for the next run.
  ASSERT_TRUE(c->execute("CREATE UNIQUE INDEX one_x ON t(x)", Json::array()).ok());
  // The index already holds 5, so this run stops with an error; the 6 after it has to get through
  // on the same statement.
  EXPECT_FALSE(c->execute(insert, {5}).ok());
  EXPECT_TRUE(c->execute(insert, {6}).ok());
}

TEST_F(ConnectionTest, CacheKeepsTheMostRecentlyUsedStatements) {
  auto c = open(3);
  auto run = [&](const std::string& sql) {
    ASSERT_TRUE(c->select(sql, Json::array()).ok()) << sql;
  };
  // With room for three, 1, 2 and 3 fill the cache and push out the fixture's CREATE TABLE.
  // Running 1 again makes 2 the oldest, so 4 pushes out 2. Dropping by age of preparation would
  // have removed 1 instead.
  for (auto sql : {"SELECT 1", "SELECT 2", "SELECT 3", "SELECT 1", "SELECT 4"}) run(sql);
  EXPECT_EQ(prepared(c->handle()),
            (std::multiset<std::string>{"SELECT 1", "SELECT 3", "SELECT 4"}));
}

TEST_F(ConnectionTest, WithoutACacheNothingStaysPrepared) {
  auto c = open(0);
  // Each statement in the text starts again at the first value, so the single 1 serves both
  // inserts.
  ASSERT_TRUE(c->execute("INSERT INTO t VALUES (?); INSERT INTO t VALUES (?)", {1}).ok());
  EXPECT_TRUE(prepared(c->handle()).empty());
  auto rows = c->select("SELECT x FROM t; -- and a comment\n", Json::array());
  ASSERT_TRUE(rows.ok()) << rows.error();
  EXPECT_EQ(rows.value(), R"([{"x":1},{"x":1}])");
}

TEST_F(ConnectionTest, EmptyTextRunsNothing) {
  auto c = open(100);
  // SQLite prepares no statement for such text, which has to count as success with no changes and
  // no rows.
  for (auto sql : {"", "  \n", "-- nothing", ";"}) {
    SCOPED_TRACE(sql);
    auto executed = c->execute(sql, Json::array());
    ASSERT_TRUE(executed.ok()) << executed.error();
    EXPECT_EQ(executed.value().rows_affected, 0u);
    auto rows = c->select(sql, Json::array());
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.value(), "[]");
  }
}

// The rows' text goes to the page as it is, so it must be exact: escapes, key order, the value
// each storage class becomes, and which of two equal column names wins.
TEST_F(ConnectionTest, SelectWritesEachRowAsJsonText) {
  auto c = open(100);
  struct Case {
    const char* sql;
    const char* json;
  };
  // Keys are sorted by byte, so "B" comes before "a", and of equal names the last value wins.
  // Control characters below 32 are escaped, while 127 and U+2028 are written as they are. A real
  // without a fraction loses it: 2.0 becomes 2. Rows from several statements end up in one array.
  const Case cases[] = {
      {"SELECT 2 AS b, 1 AS a, 3 AS \"B\"", R"([{"B":3,"a":1,"b":2}])"},
      {"SELECT 1 AS d, 'x' AS e, 2 AS d, 3 AS d", R"([{"d":3,"e":"x"}])"},
      {"SELECT 1 AS \"q\"\"\\\"", R"([{"q\"\\":1}])"},
      {"SELECT char(34, 92, 10, 13, 9, 8, 12, 1, 31, 127, 47) AS s",
       R"([{"s":"\"\\\n\r\t\b\f\u0001\u001f)"
       "\x7f/\"}]"},
      {"SELECT CAST(x'6100622028e280a8c3a9f09f9880' AS TEXT) AS s",
       "[{\"s\":\"a\\u0000b (\u2028\u00e9\U0001F600\"}]"},
      // Malformed, truncated, a surrogate, above U+10FFFF, overlong.
      {"SELECT CAST(x'61ff' AS TEXT) AS a, CAST(x'e282' AS TEXT) AS b, CAST(x'eda080' AS TEXT) AS "
       "c, "
       "CAST(x'f4908080' AS TEXT) AS d, CAST(x'c0af' AS TEXT) AS e",
       R"([{"a":null,"b":null,"c":null,"d":null,"e":null}])"},
      {"SELECT 9223372036854775807 AS max, -9223372036854775808 AS min, 0 AS zero",
       R"([{"max":9223372036854775807,"min":-9223372036854775808,"zero":0}])"},
      {"SELECT 1.5 AS a, 0.1 AS b, 2.0 AS c, 1e999 AS inf, -1e999 AS ninf",
       R"([{"a":1.5,"b":0.1,"c":2,"inf":null,"ninf":null}])"},
      {"SELECT x'00ff10' AS b, x'' AS e, NULL AS n", R"([{"b":[0,255,16],"e":[],"n":null}])"},
      {"SELECT 1 AS a UNION ALL SELECT 2; SELECT 'x' AS b; SELECT 1 WHERE 0",
       R"([{"a":1},{"a":2},{"b":"x"}])"},
  };
  // The second pass runs the cached statements, which size their buffers from the first.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [sql, json] : cases) {
      SCOPED_TRACE(sql);
      auto rows = c->select(sql, Json::array());
      ASSERT_TRUE(rows.ok()) << rows.error();
      EXPECT_EQ(rows.value(), json);
    }
  }
  // A result that grew or shrank since last time is written whole.
  const std::pair<const char*, const char*> changes[] = {
      {"INSERT INTO t VALUES (1), (2)", R"([{"x":1},{"x":2}])"},
      {"INSERT INTO t SELECT x + 2 FROM t", R"([{"x":1},{"x":2},{"x":3},{"x":4}])"},
      {"DELETE FROM t WHERE x > 1", R"([{"x":1}])"},
  };
  // Each change builds on the one before: 1 and 2, then 3 and 4 added, then only 1 left. The
  // select text stays the same, so its cached statement meets a longer result and then a shorter
  // one.
  for (const auto& [change, json] : changes) {
    ASSERT_TRUE(c->execute(change, Json::array()).ok()) << change;
    auto rows = c->select("SELECT x FROM t ORDER BY x", Json::array());
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_EQ(rows.value(), json) << change;
  }
}

TEST_F(ConnectionTest, RealsReadBackAsTheSameNumber) {
  auto c = open(100);
  // The literals include the smallest and largest doubles, one that needs 17 digits, and 2^53 + 1,
  // which a double cannot hold exactly.
  for (const char* literal : {"0.1", "1e300", "-2.5e-7", "4.9e-324", "1.7976931348623157e308",
                              "123456.789", "0.30000000000000004", "9007199254740993.0"}) {
    SCOPED_TRACE(literal);
    const std::string sql = std::string("SELECT ") + literal + " AS r";
    auto rows = c->select(sql, Json::array());
    ASSERT_TRUE(rows.ok()) << rows.error();
    sqlite3_stmt* statement = nullptr;
    // The expected number is read from SQLite itself, so its own rounding of the literal is on
    // both sides of the comparison.
    ASSERT_EQ(sqlite3_prepare_v2(c->handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const double stored = sqlite3_column_double(statement, 0);
    // Has to happen before the connection closes, as SQLite counts an unfinalized statement as
    // still in use.
    sqlite3_finalize(statement);
    // Exact equality is meant: the written digits have to lead back to the very same double.
    EXPECT_EQ(Json::parse(rows.value())[0]["r"].get<double>(), stored) << rows.value();
  }
}

}  // namespace
}  // namespace kelvra::sql
