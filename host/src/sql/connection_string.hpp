#pragma once
// From the page's connection string ("sqlite:test.db?mode=ro") to what SQLite is opened with.

#include <filesystem>
#include <string>

#include "sql/errors.hpp"

namespace kelvra::sql {

struct DatabaseTarget {
  std::filesystem::path file = {};  // the mapped database file
  std::string uri = {};             // SQLite URI filename for every pooled connection
  int flags = 0;  // sqlite3_open_v2 flags for those connections, SQLITE_OPEN_URI included
  std::string creation_uri = {};  // URI for the one connection that creates a missing file
  bool in_memory = false;         // mode=memory: there is no file to create
};

// Splits at the first colon; the rest is a file name relative to `config_dir` (an absolute one
// replaces it), optionally followed by "?" and URL-query parameters mode, cache, immutable and vfs.
// Nothing after the first "?" is part of the file name, and nothing in the file name is decoded:
// "%" and "#" are taken literally.
Result<DatabaseTarget> map_connection_string(const std::string& connection,
                                             const std::filesystem::path& config_dir);

// A "file:" URI naming `file` exactly, whatever characters its name holds.
std::string file_uri(const std::filesystem::path& file);

}  // namespace kelvra::sql
