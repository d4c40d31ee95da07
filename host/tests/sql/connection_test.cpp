#include "sql/connection.hpp"

#include <gtest/gtest.h>

#include <set>

#include "sql/connection_string.hpp"
#include "support.hpp"

namespace kelvra::sql {
namespace {

using testing::Json;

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
  ASSERT_TRUE(c->execute(insert, Json::array()).ok());
  auto rows = c->select("SELECT x FROM t ORDER BY rowid", Json::array());
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows.value(), Json::parse(R"([{"x":5},{"x":null}])"));
  EXPECT_EQ(prepared(c->handle()).count(insert), 1u);
  // A statement stopped by an error is ready for the next run.
  ASSERT_TRUE(c->execute("CREATE UNIQUE INDEX one_x ON t(x)", Json::array()).ok());
  EXPECT_FALSE(c->execute(insert, {5}).ok());
  EXPECT_TRUE(c->execute(insert, {6}).ok());
}

TEST_F(ConnectionTest, CacheKeepsTheMostRecentlyUsedStatements) {
  auto c = open(3);
  auto run = [&](const std::string& sql) {
    ASSERT_TRUE(c->select(sql, Json::array()).ok()) << sql;
  };
  for (auto sql : {"SELECT 1", "SELECT 2", "SELECT 3", "SELECT 1", "SELECT 4"}) run(sql);
  EXPECT_EQ(prepared(c->handle()),
            (std::multiset<std::string>{"SELECT 1", "SELECT 3", "SELECT 4"}));
}

TEST_F(ConnectionTest, WithoutACacheNothingStaysPrepared) {
  auto c = open(0);
  ASSERT_TRUE(c->execute("INSERT INTO t VALUES (?); INSERT INTO t VALUES (?)", {1}).ok());
  EXPECT_TRUE(prepared(c->handle()).empty());
  auto rows = c->select("SELECT x FROM t; -- and a comment\n", Json::array());
  ASSERT_TRUE(rows.ok()) << rows.error();
  EXPECT_EQ(rows.value(), Json::parse(R"([{"x":1},{"x":1}])"));
}

TEST_F(ConnectionTest, EmptyTextRunsNothing) {
  auto c = open(100);
  for (auto sql : {"", "  \n", "-- nothing", ";"}) {
    SCOPED_TRACE(sql);
    auto executed = c->execute(sql, Json::array());
    ASSERT_TRUE(executed.ok()) << executed.error();
    EXPECT_EQ(executed.value().rows_affected, 0u);
    auto rows = c->select(sql, Json::array());
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.value(), Json::array());
  }
}

TEST(Utf8, ValidatesAndRepairs) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain", true},
      {"h\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},
      {std::string("a\0b", 3), true},
      {"\xC3", false},
      {"\xC0\xAF", false},  // truncated, overlong
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},  // surrogate, above U+10FFFF
      {"\xFF", false},
      {"a\x80", false},
  };
  for (const auto& [text, valid] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_EQ(is_valid_utf8(text), valid);
    EXPECT_TRUE(is_valid_utf8(to_valid_utf8(text)));
    if (valid) {
      EXPECT_EQ(to_valid_utf8(text), text);
    }
  }
  EXPECT_EQ(to_valid_utf8("a\xFF"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace kelvra::sql
