#include "sql/connection.hpp"

#include <climits>
#include <utility>
#include <vector>

#include "sql/row_writer.hpp"
#include "text/utf8.hpp"

namespace kelvra::sql {

StatementCache::Entry* StatementCache::find(const std::string& sql) {
  auto it = slots_.find(sql);
  if (it == slots_.end()) return nullptr;
  recency_.splice(recency_.begin(), recency_, it->second.recency);
  return &it->second.entry;
}

StatementCache::Entry* StatementCache::insert(const std::string& sql, Entry entry,
                                              Entry& uncached) {
  if (capacity_ == 0) {
    uncached = std::move(entry);
    return &uncached;
  }
  if (slots_.size() >= capacity_) {
    const std::string* oldest = recency_.back();
    recency_.pop_back();
    slots_.erase(slots_.find(*oldest));
  }
  auto it = slots_.emplace(sql, Slot{std::move(entry), {}}).first;
  recency_.push_front(&it->first);
  it->second.recency = recency_.begin();
  return &it->second.entry;
}

void StatementCache::clear() {
  recency_.clear();
  slots_.clear();
}

Connection::Connection(DatabasePtr db, std::size_t cache_capacity)
    : db_(std::move(db)), cache_(cache_capacity) {}

Connection::~Connection() { cache_.clear(); }

Result<std::unique_ptr<Connection>> Connection::open(const std::string& uri, int flags,
                                                     const ConnectionSettings& settings) {
  sqlite3* raw = nullptr;
  // The pool lends a connection to one worker at a time, so SQLite's own per-call locking of the
  // connection only costs time: a lock and an unlock around every column read of a large select.
  int rc =
      sqlite3_open_v2(uri.c_str(), &raw, flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  DatabasePtr db(raw);
  if (rc != SQLITE_OK) {
    return database_error(text::to_valid_utf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  sqlite3_busy_timeout(db.get(), static_cast<int>(settings.busy_timeout.count()));
  // Reading the schema cookie makes a file that is not a database fail here, at open, rather
  // than at the page's first statement.
  rc = sqlite3_exec(db.get(), "PRAGMA foreign_keys = ON; PRAGMA schema_version;", nullptr, nullptr,
                    nullptr);
  if (rc != SQLITE_OK) return database_error(text::to_valid_utf8(sqlite3_errmsg(db.get())));
  return std::unique_ptr<Connection>(
      new Connection(std::move(db), settings.statement_cache_capacity));
}

Status create_database(const std::string& uri, const ConnectionSettings& settings) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(uri.c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
  DatabasePtr db(raw);
  if (rc != SQLITE_OK) {
    return database_error(text::to_valid_utf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  sqlite3_busy_timeout(db.get(), static_cast<int>(settings.busy_timeout.count()));
  rc = sqlite3_exec(db.get(), "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", nullptr,
                    nullptr, nullptr);
  if (rc != SQLITE_OK) return database_error(text::to_valid_utf8(sqlite3_errmsg(db.get())));
  return done();
}

Error Connection::last_error() const {
  return database_error(text::to_valid_utf8(sqlite3_errmsg(db_.get())));
}

bool Connection::ping() {
  return sqlite3_exec(db_.get(), "SELECT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
}

template <class OnStatement>
Status Connection::run(std::string_view query, const Json& values, OnStatement&& on_statement) {
  std::size_t offset = 0;
  while (offset < query.size()) {
    std::string key(query.substr(offset));
    StatementCache::Entry uncached;
    StatementCache::Entry* entry = cache_.find(key);
    if (entry == nullptr) {
      if (key.size() > static_cast<std::size_t>(INT_MAX)) return database_error("query too long");
      sqlite3_stmt* raw = nullptr;
      const char* tail = nullptr;
      int rc = sqlite3_prepare_v3(db_.get(), key.data(), static_cast<int>(key.size()),
                                  SQLITE_PREPARE_PERSISTENT, &raw, &tail);
      StatementPtr statement(raw);
      if (rc != SQLITE_OK) return last_error();
      auto consumed = static_cast<std::size_t>(tail - key.data());
      if (!statement) {
        // Only blanks, comments or empty statements up to `tail`.
        if (consumed == 0) break;
        offset += consumed;
        continue;
      }
      entry = cache_.insert(key, {std::move(statement), consumed}, uncached);
    }
    sqlite3_stmt* statement = entry->statement.get();
    // A cached statement must keep neither a read lock nor the values of this run.
    struct Reset {
      sqlite3_stmt* statement;
      ~Reset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
      }
    } reset{statement};
    if (Status bound = bind_values(statement, values); !bound) return bound;
    if (Status ran = on_statement(*entry); !ran) return ran;
    offset += entry->consumed;
  }
  return done();
}

Result<ExecuteResult> Connection::execute(std::string_view query, const Json& values) {
  ExecuteResult result;
  Status status = run(query, values, [&](StatementCache::Entry& entry) -> Status {
    sqlite3_stmt* statement = entry.statement.get();
    const auto before = sqlite3_total_changes64(db_.get());
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return last_error();
    // sqlite3_changes64 keeps the count of the last INSERT, UPDATE or DELETE, so a statement that
    // changed nothing (CREATE TABLE, say) would report someone else's rows. A statement that
    // changed rows also moved the total.
    if (sqlite3_total_changes64(db_.get()) != before)
      result.rows_affected += static_cast<std::uint64_t>(sqlite3_changes64(db_.get()));
    return done();
  });
  if (!status) return Error{status.error()};
  result.last_insert_id = sqlite3_last_insert_rowid(db_.get());
  return result;
}

Result<std::string> Connection::select(std::string_view query, const Json& values) {
  std::string rows = "[";
  Status status = run(query, values, [&](StatementCache::Entry& entry) -> Status {
    sqlite3_stmt* statement = entry.statement.get();
    const RowWriter writer(statement);
    const std::size_t start = rows.size();
    // A little over last time's length, so that a few more rows still fit.
    rows.reserve(start + entry.last_rows_text + entry.last_rows_text / 16);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      if (rows.size() > 1) rows.push_back(',');
      writer.append_row(rows);
    }
    if (rc != SQLITE_DONE) return last_error();
    entry.last_rows_text = rows.size() - start;
    return done();
  });
  if (!status) return Error{status.error()};
  rows.push_back(']');
  return rows;
}

}  // namespace kelvra::sql
