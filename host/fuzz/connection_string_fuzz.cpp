// Arbitrary bytes as the connection string of a load. Its file part must name exactly one file
// under the configuration folder (or the absolute one it gives), the SQLite URIs made from it
// must name that same file whatever bytes it holds, and only the four known parameters, with
// their allowed values, may reach SQLite.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "check.hpp"
#include "sql/connection_string.hpp"
#include "text/percent.hpp"

namespace {

using kelvra::fuzz::check;

const std::filesystem::path kConfig = "/home/ada/.config/app.kelvra.Kelvra";

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only unreserved bytes, bytes in `also` and "%HH" escapes: nothing SQLite or a URI reader would
// take as a separator, a fragment or a second escape.
bool is_encoded(std::string_view text, std::string_view also) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved || also.find(c) != std::string_view::npos) continue;
    if (c != '%' || i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) {
      return false;
    }
    i += 2;
  }
  return true;
}

// Checks one URI and answers whether it asks for an in-memory database.
bool check_uri(const std::string& uri, const std::filesystem::path& file,
               const std::set<std::string>& allowed) {
  check(uri.starts_with("file://"), "a file URI with an empty authority");
  const std::size_t question = uri.find('?');
  const std::string path = uri.substr(7, question == std::string::npos ? question : question - 7);
  check(is_encoded(path, "/"), "the file's name is fully escaped");
  check(kelvra::text::percent_decode(path) == file.string(), "the URI names the mapped file");

  bool memory = false;
  std::set<std::string> seen;
  std::string_view query = question == std::string::npos
                               ? std::string_view()
                               : std::string_view(uri).substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    check(eq != std::string_view::npos, "each parameter has a value");
    const std::string name(pair.substr(0, eq));
    const std::string_view value = pair.substr(eq + 1);
    check(allowed.contains(name) && seen.insert(name).second, "a known parameter, once");
    check(is_encoded(value, ""), "a parameter's value is fully escaped");
    const std::string decoded = kelvra::text::percent_decode(value);
    if (name == "mode") {
      check(decoded == "memory", "only mode=memory goes into the URI");
      memory = true;
    } else if (name == "cache") {
      check(decoded == "shared" || decoded == "private", "cache is shared or private");
    } else if (name == "immutable") {
      check(decoded == "1", "immutable is written as 1");
    } else {
      check(!decoded.empty(), "a vfs has a name");
    }
  }
  return memory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string connection(reinterpret_cast<const char*>(data), size);
  const auto target = kelvra::sql::map_connection_string(connection, kConfig);

  const std::size_t colon = connection.find(':');
  if (colon == std::string::npos) {
    check(!target && target.error() == "Couldn't parse the connection string for DB!",
          "no colon, no connection string");
    return 0;
  }
  const std::string rest = connection.substr(colon + 1);
  const std::string name = rest.substr(0, rest.find('?'));
  if (name.find('\0') != std::string::npos) {
    check(!target && target.error() == "Problem creating fully qualified path to Database file!",
          "a NUL cannot be in a file name");
    return 0;
  }
  if (!target) {
    check(target.error().starts_with("error with configuration: "), "a refused parameter says so");
    return 0;
  }

  const auto& t = target.value();
  check(t.file == kConfig / name, "the file part, taken literally, under the folder");
  const bool memory = check_uri(t.uri, t.file, {"vfs", "mode", "cache", "immutable"});
  check(memory == t.in_memory, "an in-memory target says so in its URI");
  check(!check_uri(t.creation_uri, t.file, {"vfs"}), "the file is created on disk, with its vfs");

  check((t.flags & SQLITE_OPEN_URI) != 0, "the URI is read as one");
  const bool read_only = (t.flags & SQLITE_OPEN_READONLY) != 0;
  const bool read_write = (t.flags & SQLITE_OPEN_READWRITE) != 0;
  check(read_only != read_write, "read-only or read-write, not both");
  check(!(t.flags & SQLITE_OPEN_CREATE) || read_write, "only a writable open may create");
  return 0;
}
