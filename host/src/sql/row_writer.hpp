#pragma once
// Writes result rows straight from a statement as JSON text, with no value tree in between.

#include <sqlite3.h>

#include <string>
#include <vector>

namespace kelvra::sql {

// One statement's rows as JSON objects. A column is written by its storage class: INTEGER as a
// 64-bit number, REAL as a number (infinities as null), TEXT as a string (null unless valid
// UTF-8), BLOB as a list of byte values, NULL as null. Keys come in byte order of the names and,
// of columns with equal names, the later one's value is written, once.
class RowWriter {
 public:
  explicit RowWriter(sqlite3_stmt* statement);
  // Appends the statement's current row to `out`.
  void append_row(std::string& out) const;

 private:
  struct Field {
    std::string key;  // the name as a JSON string, followed by ':'
    int column;
  };
  sqlite3_stmt* statement_;
  std::vector<Field> fields_;
};

}  // namespace kelvra::sql
