/*
 * Turns a connection string into the file path, URIs and open flags that SQLite needs.
 * map_connection_string splits off the file name, has parse_parameters check the query, then
 * builds two URIs with file_uri and with_query: one for pooled connections and one for creating
 * the file. Bad input comes back as an Error before any target is built.
 */
#include "sql/connection_string.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "text/percent.hpp"
#include "text/utf8_path.hpp"

namespace kelvra::sql {
namespace {

// Parameters that passed their checks; an empty optional means the string did not give that one.
struct Parameters {
  std::optional<std::string> mode;
  std::optional<std::string> cache;
  bool immutable = false;
  std::optional<std::string> vfs;
};

// Consumes the query one "&"-separated pair at a time and stops at the first bad one. Empty pairs
// are skipped, so "mode=ro&&cache=shared" gives two parameters. When a name repeats, the last
// value wins.
Result<Parameters> parse_parameters(std::string_view query) {
  Parameters params;
  while (!query.empty()) {
    auto amp = query.find('&');
    auto pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    // The split comes before the decoding, so an encoded "&" or "=" stays part of its name or
    // value. Without "=", the whole pair is the name and the value is empty, which makes a bare
    // "mode" an error.
    std::string name = text::percent_decode(pair.substr(0, eq), text::Plus::kBlank);
    std::string value = eq == std::string_view::npos
                            ? ""
                            : text::percent_decode(pair.substr(eq + 1), text::Plus::kBlank);
    auto bad_value = [&](std::string_view expected) {
      return configuration_error("invalid value `" + value + "` for connection parameter `" + name +
                                 "`, expected " + std::string(expected));
    };
    if (name == "mode") {
      if (value != "ro" && value != "rw" && value != "rwc" && value != "memory")
        return bad_value("ro, rw, rwc or memory");
      params.mode = value;
    } else if (name == "cache") {
      if (value != "shared" && value != "private") return bad_value("shared or private");
      params.cache = value;
    } else if (name == "immutable") {
      if (value == "true" || value == "1") {
        params.immutable = true;
      } else if (value == "false" || value == "0") {
        params.immutable = false;
      } else {
        return bad_value("true, false, 1 or 0");
      }
    } else if (name == "vfs") {
      if (value.empty()) return bad_value("the name of a VFS");
      params.vfs = value;
    } else {
      return configuration_error("unknown connection parameter `" + name + "`");
    }
  }
  return params;
}

// Values are encoded but names are not, so callers must pass names that are plain URI text. The
// pairs mode=memory and cache=shared give "?mode=memory&cache=shared"; an empty list leaves the
// URI unchanged.
std::string with_query(std::string uri, const std::vector<std::pair<std::string, std::string>>& q) {
  char sep = '?';
  for (const auto& [name, value] : q) {
    uri += sep;
    uri += name + "=" + text::percent_encode(value);
    sep = '&';
  }
  return uri;
}

}  // namespace

std::string file_uri(const std::filesystem::path& file) {
  std::string path = text::path_to_utf8(file);
  if constexpr (std::filesystem::path::preferred_separator == '\\') {
    // A URI separates path parts with "/" only, so C:\data\x becomes C:/data/x, and then
    // /C:/data/x below.
    std::replace(path.begin(), path.end(), '\\', '/');
    // SQLite drops the "/" before a drive again ("/C:/x").
    if (path.size() >= 2 && path[1] == ':') path.insert(0, "/");
  }
  // An empty authority ("file://" + path) keeps a path that starts with "//" from being read as a
  // host name.
  return "file://" + text::percent_encode(path, "/");
}

Result<DatabaseTarget> map_connection_string(const std::string& connection,
                                             const std::filesystem::path& config_dir) {
  // For "sqlite:test.db?mode=ro" the name is "test.db" and the query "mode=ro". The text before
  // the colon is not checked.
  auto colon = connection.find(':');
  if (colon == std::string::npos) return Error{"Couldn't parse the connection string for DB!"};
  std::string_view rest = std::string_view(connection).substr(colon + 1);
  auto question = rest.find('?');
  std::string_view name = rest.substr(0, question);
  std::string_view query = question == std::string_view::npos ? "" : rest.substr(question + 1);

  // SQLite cannot name a file holding a NUL byte.
  if (name.find('\0') != std::string_view::npos)
    return Error{"Problem creating fully qualified path to Database file!"};

  auto params = parse_parameters(query);
  if (!params) return Error{params.error()};
  const Parameters& p = params.value();

  DatabaseTarget target;
  target.file = config_dir / text::utf8_to_path(name);
  target.in_memory = p.mode == "memory";

  std::vector<std::pair<std::string, std::string>> common;
  // The VFS goes into both URIs, so the file is created through the same one that later opens it.
  if (p.vfs) common.emplace_back("vfs", *p.vfs);
  target.creation_uri = with_query(file_uri(target.file), common);

  auto q = common;
  // Without a mode, as with "rw", a missing file is not created by these flags. An absent mode
  // compares unequal to every text below.
  int flags = SQLITE_OPEN_URI | SQLITE_OPEN_READWRITE;
  if (p.mode == "ro") {
    flags = SQLITE_OPEN_URI | SQLITE_OPEN_READONLY;
  } else if (p.mode == "rwc") {
    flags |= SQLITE_OPEN_CREATE;
  } else if (p.mode == "memory") {
    flags |= SQLITE_OPEN_CREATE;
    // No flag set here asks for memory, so this mode must travel in the URI; "ro", "rw" and "rwc"
    // are expressed by flags alone.
    q.emplace_back("mode", "memory");
  }
  if (p.cache) q.emplace_back("cache", *p.cache);
  // An explicit false adds nothing to the URI, just as if the parameter had been left out.
  if (p.immutable) q.emplace_back("immutable", "1");
  target.flags = flags;
  target.uri = with_query(file_uri(target.file), q);
  return target;
}

}  // namespace kelvra::sql
