// What the bridge costs over SQLite itself for the page's insert: the same statement run
// in-process on a prepared statement, against load + execute through Bridge::handle as the page
// sends them (without the web view). Prints per-insert times and their ratio from one run.

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "sql/bridge.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using kelvra::channel::Json;
using kelvra::channel::Outcome;
using kelvra::channel::Reply;

// IF NOT EXISTS lets every round run this again on a database that already has the table.
const char* kCreate =
    "CREATE TABLE IF NOT EXISTS tasks (\n"
    "      id TEXT PRIMARY KEY,\n      name TEXT,\n      description TEXT,\n"
    "      due_date TEXT,\n      repeat_daily INTEGER,\n      duration INTEGER,\n"
    "      completed_subtasks INTEGER,\n      total_subtasks INTEGER,\n      completed INTEGER\n"
    "    );";
const char* kInsert =
    "INSERT INTO tasks ( id, name, description, due_date, repeat_daily, duration, "
    "completed_subtasks, total_subtasks, completed ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The order follows the columns in kInsert, and the values match those bound in native_us, so both
// sides write equal rows. Only the id varies, as the primary key requires.
Json task_values(int i) {
  return Json::array({"id" + std::to_string(i), "Write the report", "", "2023-03-05T22:10:07.123Z",
                      0, 25, 0, 4, 0});
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "sql_bench: %s failed\n", what);
    std::exit(1);
  }
}

double native_us(const std::filesystem::path& file, int n, int offset) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
            SQLITE_OK,
        "open");
  sqlite3_busy_timeout(db, 5000);
  check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;", nullptr, nullptr,
                     nullptr) == SQLITE_OK,
        "pragmas");
  check(sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) == SQLITE_OK, "create");
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr) == SQLITE_OK, "prepare");
  // No transaction is opened around the loop, so each insert commits by itself.
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    std::string id = "id" + std::to_string(offset + i);
    // SQLite copies this text because id dies with the iteration; the literals below outlive the
    // statement and need no copy.
    sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, "Write the report", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, "", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, "2023-03-05T22:10:07.123Z", -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 5, 0);
    sqlite3_bind_int(insert, 6, 25);
    sqlite3_bind_int(insert, 7, 0);
    sqlite3_bind_int(insert, 8, 4);
    sqlite3_bind_int(insert, 9, 0);
    check(sqlite3_step(insert) == SQLITE_DONE, "insert");
    // A stepped statement must be reset before it can be bound again, or the next round's binds
    // are refused.
    sqlite3_reset(insert);
  }
  double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
  // The statement goes first, since sqlite3_close refuses a connection that still has one.
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return us;
}

// Turns the callback answer into a blocking call. The callback shares ownership of the promise,
// and the caller waits until it is fulfilled, so at most one command from here is in flight.
Outcome call(kelvra::sql::Bridge& bridge, const std::string& command, const Json& message) {
  auto answer = std::make_shared<std::promise<Outcome>>();
  auto future = answer->get_future();
  bridge.handle(command, message, Reply([answer](Outcome o) { answer->set_value(std::move(o)); }));
  return future.get();
}

// Each insert as the page makes it: a load, then the execute, each awaited.
double bridge_us(kelvra::sql::Bridge& bridge, int n, int offset, bool load_each_time) {
  // This first load and the table creation are not timed; the load is needed even when
  // load_each_time is false.
  const std::string db = "sqlite:test.db";
  check(call(bridge, "load", {{"db", db}}).ok, "load");
  check(call(bridge, "execute", {{"db", db}, {"query", kCreate}, {"values", Json::array()}}).ok,
        "create");
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    if (load_each_time) check(call(bridge, "load", {{"db", db}}).ok, "load");
    // Building the JSON message falls inside the timed span, so it counts towards the bridge's
    // cost.
    auto outcome = call(bridge, "execute",
                        {{"db", db}, {"query", kInsert}, {"values", task_values(offset + i)}});
    check(outcome.ok, "execute");
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1, which keeps the per-insert division
  // valid.
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int rounds = 5;
  // On a disk every commit waits for fsync, which drowns what the bridge adds; memory-backed
  // /dev/shm shows the bridge's own cost. A directory given as the second argument overrides it.
  std::filesystem::path base = argc > 2 ? std::filesystem::path(argv[2])
                               : std::filesystem::is_directory("/dev/shm")
                                   ? "/dev/shm"
                                   : std::filesystem::temp_directory_path();
  // mkdtemp overwrites the six X characters in place, so the string must be writable and holds the
  // real directory name afterwards.
  std::string pattern = (base / "kelvra-sql-bench-XXXXXX").string();
  check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  const std::filesystem::path dir = pattern;

  std::vector<double> native, page_like, execute_only;
  {
    // The inner scope shuts down and destroys the bridge before its directory is removed.
    auto bridge = kelvra::sql::Bridge::create(dir / "bridge");
    for (int r = 0; r < rounds; ++r) {
      // Ids must not repeat within a file. With n = 2000 and r = 1, native starts at 2000 in its
      // own file, while the bridge runs take 4000 to 5999 and 6000 to 7999 in theirs.
      native.push_back(native_us(dir / "native.db", n, r * n));
      page_like.push_back(bridge_us(*bridge, n, 2 * r * n, true));
      execute_only.push_back(bridge_us(*bridge, n, (2 * r + 1) * n, false));
    }
    bridge->shutdown();
  }
  std::filesystem::remove_all(dir);

  const double a = median(native), b = median(page_like), c = median(execute_only);
  std::printf("sql insert in %s, %d per round, median of %d rounds, one run:\n", base.c_str(), n,
              rounds);
  std::printf("  native prepared statement      %9.1f us/insert\n", a);
  std::printf("  bridge execute (pool loaded)   %9.1f us/insert   x%.2f native\n", c, c / a);
  std::printf("  bridge load + execute (page)   %9.1f us/insert   x%.2f native\n", b, b / a);
  return 0;
}
