/*
 * Drives Bridge through its commands (load, execute, select, close) with JSON messages, against
 * real SQLite files in a temporary directory. A database string has to be loaded first, and that
 * exact string then names its entry in later commands. The helpers here build the messages and
 * compare success flag and value together, so the error texts are checked word for word. File
 * checks and a raw connection look at the effects from outside the bridge. The later tests cover
 * order across threads, the closing of idle connections in the background, and shutdown.
 */
#include "sql/bridge.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <numeric>
#include <thread>

#include "support.hpp"
#include "text/utf8_path.hpp"

namespace kelvra::sql {
namespace {

using namespace std::chrono_literals;
using testing::Answers;
using testing::call;
using testing::Json;
using testing::Outcome;
using testing::RawDb;
using testing::TempDir;

// Prints the value when the flag is wrong, so an unexpected failure shows its error text in the
// test log.
void expect_ok(const Outcome& outcome, const Json& value) {
  EXPECT_TRUE(outcome.ok) << outcome.value.dump();
  EXPECT_EQ(outcome.value, value);
}

// A failed command carries its error text as a plain JSON string, and the whole text has to match.
void expect_failure(const Outcome& outcome, const std::string& text) {
  EXPECT_FALSE(outcome.ok) << outcome.value.dump();
  EXPECT_EQ(outcome.value, Json(text));
}

// The JSON library turns a braced list into an object when each element is a pair that starts with
// a string; otherwise it becomes an array. The doubled braces therefore matter here.
Json load_msg(const std::string& db) { return {{"db", db}}; }
// The default is an empty array and not an absent key, because execute refuses a message without
// `values`.
Json sql_msg(const std::string& db, const std::string& query, Json values = Json::array()) {
  return {{"db", db}, {"query", query}, {"values", std::move(values)}};
}

#ifdef _WIN32
// Whether nothing in this process keeps `file` open: SQLite opens its files on Windows without
// delete sharing, so an open file cannot be renamed.
bool nothing_holds(const std::filesystem::path& file) {
  auto moved = file;
  moved += ".moved";
  std::error_code error;
  std::filesystem::rename(file, moved, error);
  // A failed rename leaves the file under its old name, so there is nothing to move back.
  if (error) return false;
  // Puts the name back for the rest of the test; this overload throws if that fails.
  std::filesystem::rename(moved, file);
  return true;
}
#else
// Open descriptors of this process on `file`: one per SQLite connection on it.
int open_descriptors(const std::filesystem::path& file) {
  // Linux lists each open descriptor of the process as a symbolic link under /proc/self/fd. The
  // link's target is compared as text, so `file` has to be an absolute path spelled the way the
  // kernel reports it.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor may be closed between the listing and the read, so a link that cannot be read
    // is passed over instead of throwing.
    std::error_code error;
    auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target == file) ++count;
  }
  return count;
}

bool nothing_holds(const std::filesystem::path& file) { return open_descriptors(file) == 0; }
#endif

// Gives each test its own temporary directory. The config directory below it is left for
// Bridge::create to make, so a test that puts files there has to call make() first. The fixture's
// `dir` outlives a bridge held by a local variable in the test body.
class BridgeTest : public ::testing::Test {
 protected:
  std::filesystem::path config() const { return dir.path() / "config" / "app.kelvra.Kelvra"; }
  std::shared_ptr<Bridge> make(BridgeOptions options = {}) {
    return Bridge::create(config(), std::move(options));
  }
  TempDir dir;
};

TEST_F(BridgeTest, FirstLoadCreatesTheDirectoryAndAWalDatabase) {
  auto bridge = make();
  EXPECT_TRUE(std::filesystem::is_directory(config()));

  // A successful load answers with the string it was given, unchanged.
  expect_ok(call(*bridge, "load", load_msg("sqlite:test.db")), "sqlite:test.db");
  ASSERT_TRUE(std::filesystem::exists(config() / "test.db"));
  RawDb raw(config() / "test.db");
  // WAL mode is recorded in the database file itself, so a separate connection sees it without
  // setting it.
  EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "wal");

  // An absolute file name takes the directory's place.
  auto elsewhere = dir.path() / "elsewhere.db";
  expect_ok(call(*bridge, "load", load_msg("sqlite:" + elsewhere.string())),
            "sqlite:" + elsewhere.string());
  EXPECT_TRUE(std::filesystem::exists(elsewhere));
}

TEST_F(BridgeTest, FileNamesAreTakenLiterally) {
  auto bridge = make();
  // The last name is UTF-8 that no ANSI code page holds whole.
  for (std::string name : {"we#ird%20name.db", "a%3Fb.db", "sp ace&x=1.db",
                           "caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x8D\x85.db"}) {
    SCOPED_TRACE(name);
    // In a URI `#` starts a fragment, `?` starts the query and `%20` means a space. Here
    // `we#ird%20name.db` has to create a file with exactly those characters, so nothing may be
    // decoded or cut off on the way.
    expect_ok(call(*bridge, "load", load_msg("sqlite:" + name)), "sqlite:" + name);
    EXPECT_TRUE(std::filesystem::exists(config() / text::utf8_to_path(name)));
  }
}

TEST_F(BridgeTest, ConnectionParametersReachSQLite) {
  auto bridge = make();
  expect_ok(call(*bridge, "load", load_msg("sqlite:test.db")), "sqlite:test.db");
  // The table has to exist, or the insert on the read-only entry would fail for a missing table
  // and not for the mode.
  ASSERT_TRUE(call(*bridge, "execute", sql_msg("sqlite:test.db", "CREATE TABLE t(x)")).ok);

  expect_ok(call(*bridge, "load", load_msg("sqlite:test.db?mode=ro")), "sqlite:test.db?mode=ro");
  expect_failure(
      call(*bridge, "execute", sql_msg("sqlite:test.db?mode=ro", "INSERT INTO t VALUES (1)")),
      "error returned from database: attempt to write a readonly database");

  expect_ok(call(*bridge, "load", load_msg("sqlite:mem.db?mode=memory&cache=shared")),
            "sqlite:mem.db?mode=memory&cache=shared");
  EXPECT_TRUE(call(*bridge, "execute",
                   sql_msg("sqlite:mem.db?mode=memory&cache=shared", "CREATE TABLE m(x)"))
                  .ok);
  // The name only labels the shared memory database; a file here would mean that the mode was
  // lost.
  EXPECT_FALSE(std::filesystem::exists(config() / "mem.db"));
}

TEST_F(BridgeTest, TwoSpellingsOfOneFileAreTwoEntries) {
  auto bridge = make();
  // Both strings lead to the same file, but an entry is found by the string as given, not by the
  // path it resolves to.
  const std::string a = "sqlite:test.db", b = "sqlite:./test.db";
  expect_ok(call(*bridge, "load", load_msg(a)), a);
  expect_ok(call(*bridge, "load", load_msg(b)), b);
  ASSERT_TRUE(call(*bridge, "execute", sql_msg(a, "CREATE TABLE t(x)")).ok);
  ASSERT_TRUE(call(*bridge, "execute", sql_msg(a, "INSERT INTO t VALUES (7)")).ok);
  // The row written through `a` shows up through `b`, which proves that one file is behind both
  // entries.
  expect_ok(call(*bridge, "select", sql_msg(b, "SELECT x FROM t")), Json::parse(R"([{"x":7}])"));

  expect_ok(call(*bridge, "close", load_msg(a)), true);
  // A closed entry is still known: the answer speaks of a closed pool, where a string never loaded
  // gets "not loaded".
  expect_failure(call(*bridge, "select", sql_msg(a, "SELECT x FROM t")),
                 "attempted to acquire a connection on a closed pool");
  expect_ok(call(*bridge, "select", sql_msg(b, "SELECT x FROM t")), Json::parse(R"([{"x":7}])"));
}

TEST_F(BridgeTest, ReloadReplacesThePoolAndClosesTheOldOne) {
  auto bridge = make(BridgeOptions{.maintenance_interval = 0ms});
  const std::string db = "sqlite:test.db";
  for (int i = 0; i < 6; ++i) {
    expect_ok(call(*bridge, "load", load_msg(db)), db);
    // Each load brings a fresh connection: nothing changed, no row inserted on it yet.
    expect_ok(call(*bridge, "execute", sql_msg(db, "CREATE TABLE IF NOT EXISTS t(x)")),
              Json::array({0, 0}));
    // This leaves a last row id behind on the connection. If the next load kept that connection,
    // the CREATE at the top of the loop would answer [0, 1] after the first round instead of [0,
    // 0].
    ASSERT_TRUE(call(*bridge, "execute", sql_msg(db, "INSERT INTO t VALUES (?)", {i})).ok);
  }
#ifndef _WIN32
  // One connection is open. SQLite may keep one closed connection's descriptor for reuse while
  // another connection in the process holds a lock on the file; six pools would need six.
  // (Windows has no count of one file's handles in a process.)
  EXPECT_LE(open_descriptors(config() / "test.db"), 2);
#endif
  // One row per round: replacing the pool loses nothing that was already written.
  expect_ok(call(*bridge, "select", sql_msg(db, "SELECT count(*) AS n FROM t")),
            Json::parse(R"([{"n":6}])"));
}

// One insert with its values and the row expected to be read back.
struct BindCase {
  const char* name;
  const char* query;
  Json values;
  Json row;  // txt, typeof(txt), num, typeof(num) afterwards
};

TEST_F(BridgeTest, ValuesAreBoundBySQLiteNumbering) {
  auto bridge = make();
  const std::string db = "sqlite:test.db";
  ASSERT_TRUE(call(*bridge, "load", load_msg(db)).ok);
  ASSERT_TRUE(call(*bridge, "execute", sql_msg(db, "CREATE TABLE t(txt TEXT, num INTEGER)")).ok);

  // The keys are the column aliases of the select further down. The typeof columns are needed
  // because the value alone does not show how SQLite stored it, as with text in an INTEGER column.
  auto row = [](Json txt, const char* txt_type, Json num, const char* num_type) {
    return Json{{"txt", txt}, {"tt", txt_type}, {"num", num}, {"nt", num_type}};
  };
  // SQLite's column affinity shapes the results. An integer 25 becomes "25" in the TEXT column,
  // where a value bound as a real would become "25.0". In the INTEGER column 2.5 stays real
  // because it has no exact integer form, and "true" stays text because it does not look like a
  // number. A bare `?` takes the number after the highest one used so far, so in `(?1, ?)` it is
  // parameter 2.
  const std::vector<BindCase> cases = {
      {"number into TEXT and INTEGER",
       "INSERT INTO t VALUES (?, ?)",
       {25, 25},
       row("25", "text", 25, "integer")},
      {"fraction", "INSERT INTO t VALUES (?, ?)", {2.5, 2.5}, row("2.5", "text", 2.5, "real")},
      {"booleans stay text",
       "INSERT INTO t VALUES (?, ?)",
       {false, true},
       row("false", "text", "true", "text")},
      {"null",
       "INSERT INTO t VALUES (?, ?)",
       {nullptr, nullptr},
       row(nullptr, "null", nullptr, "null")},
      {"list and object as JSON text", "INSERT INTO t VALUES (?, ?)",
       Json::array({Json::array({1, "a"}), Json{{"k", true}}}),
       row(R"([1,"a"])", "text", R"({"k":true})", "text")},
      {"quotes and letters untouched",
       "INSERT INTO t VALUES (?, ?)",
       {"O'Brien; DROP TABLE t; -- \"ünï\"", "日本"},
       row("O'Brien; DROP TABLE t; -- \"ünï\"", "text", "日本", "text")},
      {"no values leaves NULL", "INSERT INTO t VALUES (?, ?)", Json::array(),
       row(nullptr, "null", nullptr, "null")},
      {"missing values stay NULL",
       "INSERT INTO t VALUES (?, ?)",
       {"a"},
       row("a", "text", nullptr, "null")},
      {"extra values are ignored",
       "INSERT INTO t VALUES (?, ?)",
       {"a", 1, "b", "c"},
       row("a", "text", 1, "integer")},
      {"?NNN", "INSERT INTO t VALUES (?2, ?1)", {5, "x"}, row("x", "text", 5, "integer")},
      {"$NNN", "INSERT INTO t VALUES ($2, $1)", {5, "x"}, row("x", "text", 5, "integer")},
      {"? after ?NNN takes the next number",
       "INSERT INTO t VALUES (?1, ?)",
       {"a", 2},
       row("a", "text", 2, "integer")},
      // $3 is the first parameter; its value is missing, so binding stops before $1.
      {"binding stops at the first missing value",
       "INSERT INTO t VALUES ($3, $1)",
       {"a", "b"},
       row(nullptr, "null", nullptr, "null")},
      {"$0 names no value",
       "INSERT INTO t VALUES ($0, ?)",
       {"a", "b"},
       row(nullptr, "null", nullptr, "null")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves the insert under test as the only row, so the select can be compared with a list of
    // one.
    ASSERT_TRUE(call(*bridge, "execute", sql_msg(db, "DELETE FROM t;")).ok);
    auto inserted = call(*bridge, "execute", sql_msg(db, c.query, c.values));
    ASSERT_TRUE(inserted.ok) << inserted.value.dump();
    expect_ok(call(*bridge, "select",
                   sql_msg(db, "SELECT txt, typeof(txt) AS tt, num, typeof(num) AS nt FROM t")),
              Json::array({c.row}));
  }
}

TEST_F(BridgeTest, NamedPlaceholdersAreRefused) {
  auto bridge = make();
  const std::string db = "sqlite:test.db";
  ASSERT_TRUE(call(*bridge, "load", load_msg(db)).ok);
  ASSERT_TRUE(call(*bridge, "execute", sql_msg(db, "CREATE TABLE t(x)")).ok);
  // The last query has a valid `?1` ahead of `$abc`; one unsupported name is enough to refuse the
  // whole statement.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"INSERT INTO t VALUES (:name)", "unsupported SQL parameter format: :name"},
      {"INSERT INTO t VALUES (@x)", "unsupported SQL parameter format: @x"},
      {"INSERT INTO t VALUES (?1 + $abc)",
       "parameters with non-integer names are not currently supported: $abc"},
  };
  for (const auto& [query, detail] : cases) {
    SCOPED_TRACE(query);
    expect_failure(call(*bridge, "execute", sql_msg(db, query, {1})),
                   "encountered unexpected or invalid data: " + detail);
  }
  // No row was stored, so the refusals came before the inserts had any effect.
  expect_ok(call(*bridge, "select", sql_msg(db, "SELECT count(*) AS n FROM t")),
            Json::parse(R"([{"n":0}])"));
}

TEST_F(BridgeTest, RowsFollowStorageClasses) {
  auto bridge = make();
  const std::string db = "sqlite:test.db";
  ASSERT_TRUE(call(*bridge, "load", load_msg(db)).ok);
  ASSERT_TRUE(call(*bridge, "execute", sql_msg(db, "CREATE TABLE b(data BLOB, r REAL)")).ok);
  // 1e999 is beyond the range of a double and becomes infinity, which JSON cannot express, so the
  // answer holds null. A blob becomes a list of byte values: x'00ff10' gives [0,255,16], and an
  // empty blob an empty list, not null.
  ASSERT_TRUE(call(*bridge, "execute",
                   sql_msg(db, "INSERT INTO b VALUES (x'00ff10', 1e999), (x'', -1e999)"))
                  .ok);
  expect_ok(call(*bridge, "select", sql_msg(db, "SELECT * FROM b")),
            Json::parse(R"([{"data":[0,255,16],"r":null},{"data":[],"r":null}])"));

  // The big number is the largest 64-bit integer and would lose digits if it passed through a
  // double. In x'c328' the byte c3 announces a second byte that 28 cannot be, so the text is
  // invalid UTF-8 and becomes null. Of the two columns named `d` the later one wins.
  expect_ok(call(*bridge, "select",
                 sql_msg(db,
                         "SELECT 9223372036854775807 AS big, -1.5 AS real, NULL AS none, "
                         "'héllo' AS text, CAST(x'c328' AS TEXT) AS bad, 1 AS d, 2 AS d")),
            Json::parse(R"([{"big":9223372036854775807,"real":-1.5,"none":null,)"
                        R"("text":"héllo","bad":null,"d":2}])"));
  expect_ok(call(*bridge, "select", sql_msg(db, "SELECT * FROM b WHERE 0")), Json::array());
}

TEST_F(BridgeTest, ExecuteAnswersItsOwnChangesAndTheLastRowId) {
  auto bridge = make();
  const std::string db = "sqlite:test.db";
  ASSERT_TRUE(call(*bridge, "load", load_msg(db)).ok);
  // The answer is a pair: the rows this call changed, then the last row id inserted on the
  // connection. A table with a TEXT primary key still has a hidden integer rowid, so the inserts
  // below get the ids 1 and 2.
  expect_ok(call(*bridge, "execute", sql_msg(db, "CREATE TABLE t(id TEXT PRIMARY KEY, n)")),
            Json::array({0, 0}));
  expect_ok(call(*bridge, "execute", sql_msg(db, "UPDATE t SET n = 1 WHERE id = ?", {"x"})),
            Json::array({0, 0}));
  expect_ok(
      call(*bridge, "execute", sql_msg(db, "INSERT INTO t VALUES (?, 1), (?, 2)", {"a", "b"})),
      Json::array({2, 2}));
  // Neither a statement that changes no rows nor one that matches nothing reports the insert's 2.
  expect_ok(call(*bridge, "execute", sql_msg(db, "CREATE TABLE u(x)")), Json::array({0, 2}));
  expect_ok(call(*bridge, "execute", sql_msg(db, "UPDATE t SET n = 1 WHERE id = ?", {"x"})),
            Json::array({0, 2}));
  // Both statements in the text count, 1 + 1 = 2 changes. The row id comes from the last insert,
  // which is the first row of `u`, hence 1 and not 3.
  expect_ok(call(*bridge, "execute",
                 sql_msg(db, "INSERT INTO t VALUES ('c', 3);\nINSERT INTO u VALUES (1);\n")),
            Json::array({2, 1}));
  // The rows a, b and c go. A delete leaves the last row id as it was, so it stays 1 here and in
  // the next call.
  expect_ok(call(*bridge, "execute", sql_msg(db, "DELETE FROM t;")), Json::array({3, 1}));
  expect_ok(call(*bridge, "execute", sql_msg(db, "DELETE FROM t;")), Json::array({0, 1}));
}

TEST_F(BridgeTest, FailuresCarryTheirTexts) {
  auto bridge = make();
  const std::string db = "sqlite:test.db";
  {
    // This has to come after make(), which creates the directory. The file holds 4096 bytes
    // without SQLite's header, and the inner block closes it before anything is loaded.
    std::ofstream junk(config() / "junk.db");
    junk << std::string(4096, 'j');
  }
  ASSERT_TRUE(call(*bridge, "load", load_msg(db)).ok);
  ASSERT_TRUE(call(*bridge, "execute", sql_msg(db, "CREATE TABLE k(id TEXT PRIMARY KEY)")).ok);
  // The row that the UNIQUE case below collides with.
  ASSERT_TRUE(call(*bridge, "execute", sql_msg(db, "INSERT INTO k VALUES ('a')")).ok);

  // The message is raw JSON, so a case can leave out a key or give it the wrong type.
  struct Case {
    std::string command;
    Json message;
    std::string text;
  };
  const std::string values_args = "invalid args `values` for command `execute`: ";
  // The cases fail at different depths: an unknown command, a missing or mistyped argument, a
  // database string that is not loaded or cannot be mapped, and last an error from SQLite itself.
  // `sqlite:no/such/dir.db` also shows that load does not create directories below the config
  // directory.
  const std::vector<Case> cases = {
      {"drop", load_msg(db), "command drop not found"},
      {"load", Json::object(), "invalid args `db` for command `load`: missing required key db"},
      {"load",
       {{"db", 1}},
       "invalid args `db` for command `load`: invalid type: integer `1`, expected a string"},
      {"select",
       {{"db", db}, {"values", Json::array()}},
       "invalid args `query` for command `select`: missing required key query"},
      {"execute", {{"db", db}, {"query", "SELECT 1"}}, values_args + "missing required key values"},
      {"execute", sql_msg(db, "SELECT 1", "x"),
       values_args + "invalid type: string \"x\", expected a sequence"},
      {"execute", sql_msg(db, "SELECT 1", Json::object()),
       values_args + "invalid type: map, expected a sequence"},
      {"close",
       {{"db", 2.5}},
       "invalid args `db` for command `close`: invalid type: floating point `2.5`, expected a "
       "string"},
      {"execute", sql_msg("sqlite:other.db", "SELECT 1"), "database sqlite:other.db not loaded"},
      {"select", sql_msg("sqlite:other.db", "SELECT 1"), "database sqlite:other.db not loaded"},
      {"close", load_msg("sqlite:other.db"), "database sqlite:other.db not loaded"},
      {"load", load_msg("test.db"), "Couldn't parse the connection string for DB!"},
      {"load", load_msg("sqlite:test.db?mode=ro&pragma=1"),
       "error with configuration: unknown connection parameter `pragma`"},
      {"load", load_msg("sqlite:junk.db"), "error returned from database: file is not a database"},
      {"load", load_msg("sqlite:no/such/dir.db"),
       "error returned from database: unable to open database file"},
      {"execute", sql_msg(db, "SELEC 1"),
       "error returned from database: near \"SELEC\": syntax error"},
      {"select", sql_msg(db, "SELECT * FROM nope"),
       "error returned from database: no such table: nope"},
      {"execute", sql_msg(db, "INSERT INTO k VALUES (?)", {"a"}),
       "error returned from database: UNIQUE constraint failed: k.id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.message.dump());
    // The cases share one bridge, so a failure that damaged the loaded entry would show up in the
    // cases after it.
    expect_failure(call(*bridge, c.command, c.message), c.text);
  }
  // None of the failed loads replaced or added an entry.
  expect_ok(call(*bridge, "select", sql_msg(db, "SELECT id FROM k")),
            Json::parse(R"([{"id":"a"}])"));
  // The answer is "not loaded" and not a closed pool, so the failed load left no entry behind.
  expect_failure(call(*bridge, "select", sql_msg("sqlite:junk.db", "SELECT 1")),
                 "database sqlite:junk.db not loaded");
}

TEST_F(BridgeTest, AMissingOrUncreatableDirectoryFailsEveryLoadAndPrintsNothing) {
  // Running as root makes file modes moot; a regular file in the way stops creation for anyone.
  std::ofstream(dir.path() / "plain") << "x";
  ::testing::internal::CaptureStdout();
  // `plain` is a regular file, so no directory can be made below it. Creating the bridge still
  // succeeds, and the problem comes out as the answer to load.
  auto bridge = Bridge::create(dir.path() / "plain" / "app");
  auto outcome = call(*bridge, "load", load_msg("sqlite:test.db"));
  // This call also ends the capture, so output from both the creation and the load is included.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  expect_failure(outcome, "Problem creating App directory!");

  auto nowhere = Bridge::create("");
  expect_failure(call(*nowhere, "load", load_msg("sqlite:test.db")), "No App path was found!");
}

TEST_F(BridgeTest, CloseOneOrAll) {
  auto bridge = make();
  const std::string a = "sqlite:a.db", b = "sqlite:b.db";
  for (const auto& db : {a, b}) ASSERT_TRUE(call(*bridge, "load", load_msg(db)).ok);

  expect_ok(call(*bridge, "close", load_msg(a)), true);
  // Closing `a` must leave `b` usable, as the select after this shows.
  expect_failure(call(*bridge, "execute", sql_msg(a, "SELECT 1")),
                 "attempted to acquire a connection on a closed pool");
  EXPECT_TRUE(call(*bridge, "select", sql_msg(b, "SELECT 1")).ok);

  // Without a `db` key, close applies to every entry. `a` is already closed by now, and that does
  // not turn the answer into a failure.
  expect_ok(call(*bridge, "close", Json::object()), true);
  for (const auto& db : {a, b}) {
    expect_failure(call(*bridge, "select", sql_msg(db, "SELECT 1")),
                   "attempted to acquire a connection on a closed pool");
  }
  // Closing again is harmless; a load brings the entry back to life.
  expect_ok(call(*bridge, "close", {{"db", nullptr}}), true);
  ASSERT_TRUE(call(*bridge, "load", load_msg(a)).ok);
  expect_ok(call(*bridge, "select", sql_msg(a, "SELECT 1 AS one")), Json::parse(R"([{"one":1}])"));
}

// Statements sent from several threads run, and are answered, in the order they were sent, even
// with loads of other files going on beside them on too few workers for everyone.
TEST_F(BridgeTest, StatementsRunInArrivalOrderAndEachIsAnsweredOnce) {
  // Two workers for four sending threads, so commands have to queue up and wait for one another.
  auto bridge = make(BridgeOptions{.workers = 2});
  const std::string db = "sqlite:test.db";
  ASSERT_TRUE(call(*bridge, "load", load_msg(db)).ok);
  ASSERT_TRUE(call(*bridge, "execute", sql_msg(db, "CREATE TABLE log(seq INTEGER)")).ok);

  constexpr int kThreads = 4, kEach = 40;
  Answers answers;
  std::mutex sending;
  // Guarded by `sending`. `loads` is atomic instead, because the threads raise it before they take
  // that lock.
  int next_seq = 0;
  std::atomic<int> loads = 0;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // True for i = 0, 8, 16, 24 and 32, so each thread sends 5 loads, 20 in all. Their ids
        // start at 100000, clear of the statement numbers 0 to 159.
        if (i % 8 == 0) {
          int id = 100000 + loads++;
          bridge->handle("load", load_msg("sqlite:side" + std::to_string(t) + ".db"),
                         answers.reply(id));
        }
        std::lock_guard lock(sending);  // makes sending order and numbering the same
        // Numbering and sending stay under one lock. Otherwise a thread could take 7, be held up,
        // and send it after another thread's 8, and the order checks below would fail without any
        // mistake in the bridge.
        int seq = next_seq++;
        bridge->handle("execute", sql_msg(db, "INSERT INTO log VALUES (?)", {seq}),
                       answers.reply(seq));
      }
    });
  }
  for (auto& s : senders) s.join();
  // 160 statements and 20 loads make 180 answers. `loads` is final here because the threads have
  // been joined.
  const std::size_t expected = kThreads * kEach + loads.load();
  // The joined threads have only sent their commands; the answers may still be on their way.
  ASSERT_TRUE(answers.wait_for(expected)) << "commands left unanswered";

  std::vector<int> answer_order;
  std::map<int, int> times_answered;
  for (const auto& a : answers.all()) {
    EXPECT_TRUE(a.outcome.ok) << a.id << ": " << a.outcome.value.dump();
    ++times_answered[a.id];
    // Only statements on the one database have a promised order, so answers to loads are left out.
    if (a.id < 100000) answer_order.push_back(a.id);
  }
  // Counting different ids catches a command answered twice in place of another that got no
  // answer, where the plain total would still be right.
  EXPECT_EQ(times_answered.size(), expected);
  for (const auto& [id, times] : times_answered) EXPECT_EQ(times, 1) << id;

  std::vector<int> in_sequence(kThreads * kEach);
  std::iota(in_sequence.begin(), in_sequence.end(), 0);
  EXPECT_EQ(answer_order, in_sequence);
  // The table only ever gains rows, so rowid order is the order in which the inserts ran. This
  // checks execution, while the comparison above checks the answers.
  auto rows = call(*bridge, "select", sql_msg(db, "SELECT seq FROM log ORDER BY rowid"));
  ASSERT_TRUE(rows.ok);
  std::vector<int> stored;
  for (const auto& row : rows.value) stored.push_back(row["seq"].get<int>());
  EXPECT_EQ(stored, in_sequence);
}

TEST_F(BridgeTest, IdleConnectionsAreClosedInTheBackground) {
  // Both times are tiny so that a connection counts as idle almost at once and is soon looked at.
  BridgeOptions options{.maintenance_interval = 10ms};
  options.pool.idle_timeout = 1ms;
  auto bridge = make(options);
  const std::string db = "sqlite:test.db";
  ASSERT_TRUE(call(*bridge, "load", load_msg(db)).ok);
  ASSERT_TRUE(call(*bridge, "execute", sql_msg(db, "CREATE TABLE t(x)")).ok);
  // SQLite removes the log when the last connection on the file closes.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Polls because the closing happens on its own schedule. The ten seconds are used up only when
  // it fails.
  while (std::filesystem::exists(config() / "test.db-wal") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  // The loop may also have ended at the deadline, so the file is checked once more.
  EXPECT_FALSE(std::filesystem::exists(config() / "test.db-wal"));
  // The pool opens a new connection when asked again.
  expect_ok(call(*bridge, "select", sql_msg(db, "SELECT count(*) AS n FROM t")),
            Json::parse(R"([{"n":0}])"));
}

TEST_F(BridgeTest, ShutdownClosesEveryPoolAndRefusesLaterWork) {
  auto bridge = make();
  const std::string db = "sqlite:test.db";
  ASSERT_TRUE(call(*bridge, "load", load_msg(db)).ok);
  ASSERT_TRUE(call(*bridge, "execute", sql_msg(db, "CREATE TABLE t(x)")).ok);
  // Without a log file at this point, its absence after shutdown would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(config() / "test.db-wal"));

  bridge->shutdown();
  // There is no polling here: the connections have to be closed by the time shutdown() returns.
  EXPECT_FALSE(std::filesystem::exists(config() / "test.db-wal"));
  EXPECT_TRUE(nothing_holds(config() / "test.db"));
  // Later commands still get an answer, even for a database that was loaded, so a caller is not
  // left waiting.
  expect_failure(call(*bridge, "select", sql_msg(db, "SELECT 1")),
                 "the database bridge has shut down");
  expect_failure(call(*bridge, "load", load_msg(db)), "the database bridge has shut down");
}

}  // namespace
}  // namespace kelvra::sql
