#include "sql/row_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>

#include "text/utf8.hpp"

namespace kelvra::sql {
namespace {

// The escape for a byte that may not appear raw in a JSON string, or nullptr if it may.
const char* escape_for(unsigned char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return nullptr;
  }
}

void append_escaped(std::string& out, unsigned char c) {
  if (const char* short_form = escape_for(c)) {
    out += short_form;
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
  out.append(code, sizeof code);
}

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Appends `value` as a JSON string if it is valid UTF-8, else null. One pass both checks and
// escapes, since the text of a large result is most of the work.
void append_text(std::string& out, std::string_view value) {
  const std::size_t mark = out.size();
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < value.size()) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x80) {
      if (needs_escape(c)) {
        out.append(value.data() + run, i - run);
        append_escaped(out, c);
        run = i + 1;
      }
      ++i;
      continue;
    }
    const std::size_t n = text::utf8_sequence_length(value.substr(i));
    if (n == 0) {
      out.resize(mark);
      out += "null";
      return;
    }
    i += n;
  }
  out.append(value.data() + run, value.size() - run);
  out.push_back('"');
}

template <class Number>
void append_number(std::string& out, Number value) {
  char buffer[32];
  // Shortest form that reads back as the same number, which is all JSON.parse needs.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

void append_column(std::string& out, sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
      append_number(out, static_cast<std::int64_t>(sqlite3_column_int64(statement, index)));
      return;
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(statement, index);
      if (std::isfinite(value)) {
        append_number(out, value);
      } else {
        out += "null";
      }
      return;
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
      append_text(
          out, std::string_view(text ? text : "",
                                static_cast<std::size_t>(sqlite3_column_bytes(statement, index))));
      return;
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, index));
      const int size = sqlite3_column_bytes(statement, index);
      out.push_back('[');
      for (int i = 0; i < size; ++i) {
        if (i > 0) out.push_back(',');
        append_number(out, static_cast<unsigned>(bytes[i]));
      }
      out.push_back(']');
      return;
    }
    default:
      out += "null";
  }
}

}  // namespace

RowWriter::RowWriter(sqlite3_stmt* statement) : statement_(statement) {
  // A map keyed by name gives the byte order and, assigned in column order, lets the later of
  // two equal names win: the same object a JSON tree built row by row would hold.
  std::map<std::string, int> columns;
  const int count = sqlite3_column_count(statement);
  for (int c = 0; c < count; ++c) {
    const char* name = sqlite3_column_name(statement, c);
    columns[text::to_valid_utf8(name ? name : "")] = c;
  }
  fields_.reserve(columns.size());
  for (const auto& [name, column] : columns) {
    std::string key;
    append_text(key, name);  // valid UTF-8 by now, so always a string
    key.push_back(':');
    fields_.push_back({std::move(key), column});
  }
}

void RowWriter::append_row(std::string& out) const {
  out.push_back('{');
  bool first = true;
  for (const Field& field : fields_) {
    if (!first) out.push_back(',');
    first = false;
    out += field.key;
    append_column(out, statement_, field.column);
  }
  out.push_back('}');
}

}  // namespace kelvra::sql
