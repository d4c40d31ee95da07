/*
 * Checks how map_connection_string turns a `sqlite:` string and a base directory into a file path,
 * a file URI and SQLite open flags; no database is opened. One table holds strings that map, the
 * other strings that are refused with an exact error text.
 */
#include "sql/connection_string.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "text/utf8_path.hpp"

namespace kelvra::sql {
namespace {

const std::filesystem::path kDir = "/home/u/.config/app.kelvra.Kelvra";

struct MapCase {
  std::string connection;
  std::filesystem::path file;
  std::string uri;
  int flags;
  bool in_memory;
};

TEST(ConnectionString, MapsToFileUriAndFlags) {
  // The base flags hold no SQLITE_OPEN_CREATE, so opening a missing file with them fails. In the
  // table only mode=rwc and mode=memory add it.
  const int rw = SQLITE_OPEN_URI | SQLITE_OPEN_READWRITE;
  const std::string base = "file:///home/u/.config/app.kelvra.Kelvra/";
  // Names are escaped for the URI, so `a b#c%d.db` becomes `a%20b%23c%25d.db`. The modes ro, rw
  // and rwc turn into flags and leave the URI, while mode=memory stays in it. The other parameters
  // come out in a fixed order, vfs, cache, immutable, although the input has vfs last;
  // immutable=false is dropped.
  const std::vector<MapCase> cases = {
      {"sqlite:test.db", kDir / "test.db", base + "test.db", rw, false},
      {"sqlite:./test.db", kDir / "./test.db", base + "./test.db", rw, false},
      {"sqlite:/var/x.db", "/var/x.db", "file:///var/x.db", rw, false},
      {"sqlite://x.db", "//x.db", "file:////x.db", rw, false},
#ifdef _WIN32
      // A drive names a file outside the directory, as an absolute name does.
      {"sqlite:c:d.db", "c:d.db", "file:///c%3Ad.db", rw, false},
      {"sqlite:C:\\data\\x.db", "C:\\data\\x.db", "file:///C%3A/data/x.db", rw, false},
#else
      {"sqlite:c:d.db", kDir / "c:d.db", base + "c%3Ad.db", rw, false},
      {"sqlite:C:\\data\\x.db", kDir / "C:\\data\\x.db", base + "C%3A%5Cdata%5Cx.db", rw, false},
#endif
      {"sqlite:caf\xC3\xA9.db", kDir / text::utf8_to_path("caf\xC3\xA9.db"), base + "caf%C3%A9.db",
       rw, false},
      {"sqlite:a b#c%d.db", kDir / "a b#c%d.db", base + "a%20b%23c%25d.db", rw, false},
      {"sqlite:test.db?", kDir / "test.db", base + "test.db", rw, false},
      {"sqlite:t.db?mode=ro&cache=shared&immutable=1&vfs=unix-none", kDir / "t.db",
       base + "t.db?vfs=unix-none&cache=shared&immutable=1", SQLITE_OPEN_URI | SQLITE_OPEN_READONLY,
       false},
      {"sqlite:t.db?mode=rwc&immutable=false&cache=private", kDir / "t.db",
       base + "t.db?cache=private", rw | SQLITE_OPEN_CREATE, false},
      {"sqlite:t.db?mode=memory", kDir / "t.db", base + "t.db?mode=memory", rw | SQLITE_OPEN_CREATE,
       true},
      {"sqlite:t.db?vfs=my%20vfs&&mode=rw", kDir / "t.db", base + "t.db?vfs=my%20vfs", rw, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connection);
    auto mapped = map_connection_string(c.connection, kDir);
    // Stops here with the error text, since the checks below need a mapped value.
    ASSERT_TRUE(mapped.ok()) << mapped.error();
    EXPECT_EQ(mapped.value().file, c.file);
    EXPECT_EQ(mapped.value().uri, c.uri);
    EXPECT_EQ(mapped.value().flags, c.flags);
    EXPECT_EQ(mapped.value().in_memory, c.in_memory);
  }
  // The connection that creates a file keeps only the VFS.
  EXPECT_EQ(map_connection_string("sqlite:t.db?mode=ro&vfs=unix", kDir).value().creation_uri,
            base + "t.db?vfs=unix");
}

TEST(ConnectionString, RejectsWhatCannotBeMapped) {
  // The last string is built with its length, 13, because it contains a NUL; from a plain literal
  // it would end after `sqlite:t` and map without error. The cases for bad values also fix the
  // list of accepted ones, which is part of the text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"test.db", "Couldn't parse the connection string for DB!"},
      {"sqlite:t.db?journal=wal",
       "error with configuration: unknown connection parameter `journal`"},
      {"sqlite:t.db?mode=fast",
       "error with configuration: invalid value `fast` for connection parameter `mode`, expected "
       "ro, rw, rwc or memory"},
      {"sqlite:t.db?cache=none",
       "error with configuration: invalid value `none` for connection parameter `cache`, expected "
       "shared or private"},
      {"sqlite:t.db?immutable=yes",
       "error with configuration: invalid value `yes` for connection parameter `immutable`, "
       "expected true, false, 1 or 0"},
      {"sqlite:t.db?vfs=",
       "error with configuration: invalid value `` for connection parameter `vfs`, expected the "
       "name of a VFS"},
      {std::string("sqlite:t\0x.db", 13),
       "Problem creating fully qualified path to Database file!"},
  };
  for (const auto& [connection, text] : cases) {
    SCOPED_TRACE(connection);
    auto mapped = map_connection_string(connection, kDir);
    ASSERT_FALSE(mapped.ok());
    EXPECT_EQ(mapped.error(), text);
  }
}

}  // namespace
}  // namespace kelvra::sql
