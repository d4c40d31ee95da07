// Arbitrary text as a bridge command: the first line is the command word, the rest the message's
// JSON text. Each message must be decoded into exactly the arguments it carries, or fail with the
// text for the first argument (in the order db, query, values) that is missing or of the wrong
// kind, or for a word the bridge does not know; no value may make the failure text throw.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "check.hpp"
#include "sql/command.hpp"
#include "text/utf8.hpp"

namespace {

using kelvra::fuzz::check;
using kelvra::sql::CloseCommand;
using kelvra::sql::LoadCommand;
using kelvra::sql::StatementCommand;
using Json = nlohmann::json;

enum class Kind { kString, kList, kOptionalString };

struct Need {
  const char* key;
  Kind kind;
};

const Json* field(const Json& message, const char* key) {
  if (!message.is_object()) return nullptr;
  const auto found = message.find(key);
  return found == message.end() ? nullptr : &*found;
}

bool fits(const Json* value, Kind kind) {
  switch (kind) {
    case Kind::kString:
      return value && value->is_string();
    case Kind::kList:
      return value && value->is_array();
    case Kind::kOptionalString:
      return !value || value->is_null() || value->is_string();
  }
  return false;
}

// The failure for `need`, which `message` does not meet.
void check_failure(const std::string& error, std::string_view word, const Need& need,
                   const Json* given) {
  const std::string prefix =
      "invalid args `" + std::string(need.key) + "` for command `" + std::string(word) + "`: ";
  check(error.starts_with(prefix), "the failure names the first unmet argument and the command");
  const std::string reason = error.substr(prefix.size());
  if (!given) {
    check(reason == "missing required key " + std::string(need.key), "a missing key is named");
    return;
  }
  const std::string expected = need.kind == Kind::kList ? "a sequence" : "a string";
  check(reason.starts_with("invalid type: ") && reason.ends_with(", expected " + expected),
        "a value of the wrong kind is described");
  if (given->is_string()) {
    check(kelvra::text::is_valid_utf8(reason), "a string given is quoted as valid UTF-8");
  }
}

std::string text_of(const Json* value) { return value->get<std::string>(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos) return 0;
  const std::string word(input.substr(0, line_end));
  const Json message = Json::parse(input.substr(line_end + 1), nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return 0;  // the channel refuses such text before any plug-in

  const auto decoded = kelvra::sql::decode_command(word, message);

  std::vector<Need> needs;
  if (word == "load") {
    needs = {{"db", Kind::kString}};
  } else if (word == "execute" || word == "select") {
    needs = {{"db", Kind::kString}, {"query", Kind::kString}, {"values", Kind::kList}};
  } else if (word == "close") {
    needs = {{"db", Kind::kOptionalString}};
  } else {
    check(!decoded && decoded.error() == "command " + word + " not found",
          "an unknown word is not found");
    return 0;
  }
  for (const Need& need : needs) {
    const Json* given = field(message, need.key);
    if (!fits(given, need.kind)) {
      check(!decoded, "an unmet argument fails the command");
      check_failure(decoded.error(), word, need, given);
      return 0;
    }
  }
  check(decoded.ok(), "a command with every argument it needs is decoded");

  const auto& command = decoded.value();
  if (word == "load") {
    const auto* load = std::get_if<LoadCommand>(&command);
    check(load && load->db == text_of(field(message, "db")), "load carries its db");
  } else if (word == "close") {
    const auto* close = std::get_if<CloseCommand>(&command);
    const Json* db = field(message, "db");
    check(close && close->db.has_value() == (db && db->is_string()), "close names a db or none");
    if (close->db) check(*close->db == text_of(db), "close carries its db");
  } else {
    const auto* statement = std::get_if<StatementCommand>(&command);
    check(statement && statement->select == (word == "select"), "execute and select stay apart");
    check(statement->db == text_of(field(message, "db")) &&
              statement->query == text_of(field(message, "query")) &&
              statement->values == *field(message, "values"),
          "a statement carries its db, query and values");
  }
  return 0;
}
