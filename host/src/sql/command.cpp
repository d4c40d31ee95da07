/*
 * Matches the word against the known commands and reads each one's arguments through one Args view
 * of the message. Each read is checked before the next, so a Command is built only once every
 * argument has passed.
 */
#include "sql/command.hpp"

#include "channel/args.hpp"

namespace kelvra::sql {

Result<Command> decode_command(std::string_view word, const nlohmann::json& message) {
  const channel::Args args(message, word);
  if (word == "load") {
    auto db = args.string("db");
    if (!db) return Error{db.error()};
    return Command(LoadCommand{std::move(db).value()});
  }
  // Both words take the same arguments and differ only in the flag: "select" gives true, "execute"
  // gives false.
  if (word == "execute" || word == "select") {
    auto db = args.string("db");
    if (!db) return Error{db.error()};
    auto query = args.string("query");
    if (!query) return Error{query.error()};
    // Required like every other argument: the page always sends a list, if an empty one.
    auto values = args.list("values");
    if (!values) return Error{values.error()};
    return Command(StatementCommand{word == "select", std::move(db).value(),
                                    std::move(query).value(), std::move(values).value()});
  }
  if (word == "close") {
    // A read that succeeds may still hold no name, which is passed on as none.
    auto db = args.optional_string("db");
    if (!db) return Error{db.error()};
    return Command(CloseCommand{std::move(db).value()});
  }
  return Error{"command " + std::string(word) + " not found"};
}

}  // namespace kelvra::sql
