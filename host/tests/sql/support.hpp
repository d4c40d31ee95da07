#pragma once
// Shared helpers for the bridge's tests: a sink that collects answers and a raw look at a file.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "channel/outcome.hpp"
#include "support/temp_dir.hpp"
#include "text/utf8_path.hpp"

namespace kelvra::sql::testing {

using channel::Json;
using channel::Outcome;
using channel::Reply;

using test_support::TempDir;

// Collects outcomes in the order they arrive, each tagged with the id its reply was made for.
// Replies keep the collection alive, so a late answer after a failed wait is harmless.
class Answers {
 public:
  struct Answer {
    int id;
    Outcome outcome;
  };

  Reply reply(int id) {
    return Reply([state = state_, id](Outcome outcome) {
      // A select answers with the text of its rows; tests compare it as a value. Text that does
      // not parse fails the comparison with what it was.
      if (outcome.text) {
        Json value = Json::parse(outcome.text->str(), nullptr, /*allow_exceptions=*/false);
        outcome = value.is_discarded() ? Outcome::failure("not JSON: " + outcome.text->str())
                                       : Outcome::success(std::move(value));
      }
      std::lock_guard lock(state->mutex);
      state->answers.push_back({id, std::move(outcome)});
      state->arrived.notify_all();
    });
  }

  // False if fewer than `count` answers arrived within the time limit.
  bool wait_for(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(state_->mutex);
    return state_->arrived.wait_for(lock, limit, [&] { return state_->answers.size() >= count; });
  }

  std::vector<Answer> all() {
    std::lock_guard lock(state_->mutex);
    return state_->answers;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Answer> answers;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Sends one command and waits for its answer.
template <class Plugin>
Outcome call(Plugin& plugin, const std::string& command, const Json& message) {
  Answers answers;
  plugin.handle(command, message, answers.reply(0));
  if (!answers.wait_for(1)) {
    ADD_FAILURE() << "no answer to " << command << " " << message.dump();
    return Outcome::failure("no answer");
  }
  return answers.all().front().outcome;
}

// A direct connection for looking at what the bridge left in a file.
struct RawDb {
  explicit RawDb(const std::filesystem::path& file) {
    if (sqlite3_open_v2(text::path_to_utf8(file).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
      ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db);
  }
  ~RawDb() { sqlite3_close_v2(db); }
  // The first column of the first row as text, or "" if there is none.
  std::string scalar(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else if (sqlite3_step(statement) == SQLITE_ROW &&
               sqlite3_column_type(statement, 0) != SQLITE_NULL) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return out;
  }
  sqlite3* db = nullptr;
};

}  // namespace kelvra::sql::testing
