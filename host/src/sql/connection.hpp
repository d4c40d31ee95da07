#pragma once
// One SQLite connection with its cache of prepared statements.

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sql/errors.hpp"
#include "sql/values.hpp"

namespace kelvra::sql {

struct ConnectionSettings {
  std::chrono::milliseconds busy_timeout{5000};
  std::size_t statement_cache_capacity = 100;
};

struct ExecuteResult {
  std::uint64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabasePtr = std::unique_ptr<sqlite3, DatabaseDeleter>;

// Least-recently-used prepared statements keyed by the SQL text they were prepared from.
class StatementCache {
 public:
  explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}

  struct Entry {
    StatementPtr statement;
    std::size_t consumed = 0;  // bytes of the key that the statement covers; the rest is its tail
    // Length of the JSON text of this statement's rows the last time it was selected: the page
    // tends to fetch the same table again, and a buffer grown by doubling copies itself and
    // touches twice the memory.
    std::size_t last_rows_text = 0;
  };
  // The entry for `sql`, now the most recent; nullptr if absent.
  Entry* find(const std::string& sql);
  // Keeps `entry` unless the capacity is 0, in which case it is handed back to the caller to own.
  Entry* insert(const std::string& sql, Entry entry, Entry& uncached);
  void clear();

 private:
  struct Slot {
    Entry entry;
    std::list<const std::string*>::iterator recency;
  };
  std::size_t capacity_;
  std::unordered_map<std::string, Slot> slots_;
  std::list<const std::string*> recency_;  // most recent first; points at the keys of slots_
};

// Creates the database file `uri` names: write-ahead logging first (a property of the file, kept
// by every later connection), then foreign keys, as on every connection.
Status create_database(const std::string& uri, const ConnectionSettings& settings);

class Connection {
 public:
  static Result<std::unique_ptr<Connection>> open(const std::string& uri, int flags,
                                                  const ConnectionSettings& settings);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Every statement in `query` runs in turn, each bound from the whole of `values` by its own
  // parameter numbers (the page's "DELETE FROM tasks;" is one statement with an empty tail).
  // execute answers the rows all of them changed and the last insert row id afterwards; select
  // answers the rows of all of them, as the JSON text of one list. A failing statement stops the
  // run; the ones before it stay done.
  Result<ExecuteResult> execute(std::string_view query, const Json& values);
  Result<std::string> select(std::string_view query, const Json& values);
  // A trivial round trip through SQLite before the pool hands the connection out.
  bool ping();

  sqlite3* handle() const { return db_.get(); }

 private:
  Connection(DatabasePtr db, std::size_t cache_capacity);
  template <class OnStatement>
  Status run(std::string_view query, const Json& values, OnStatement&& on_statement);
  Error last_error() const;

  // The cache is declared after the handle so its statements are finalized first.
  DatabasePtr db_;
  StatementCache cache_;
};

}  // namespace kelvra::sql
