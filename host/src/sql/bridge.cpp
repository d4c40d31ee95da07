#include "sql/bridge.hpp"

#include <system_error>
#include <utility>

#include "sql/command.hpp"
#include "sql/connection_string.hpp"

namespace kelvra::sql {

using channel::Json;
using channel::Outcome;
using channel::Reply;

namespace {

constexpr const char* kShutDown = "the database bridge has shut down";
constexpr const char* kNoAppPath = "No App path was found!";

std::string not_loaded(const std::string& db) { return "database " + db + " not loaded"; }

}  // namespace

std::shared_ptr<Bridge> Bridge::create(std::filesystem::path config_dir, BridgeOptions options) {
  return std::shared_ptr<Bridge>(new Bridge(std::move(config_dir), std::move(options)));
}

Bridge::Bridge(std::filesystem::path config_dir, BridgeOptions options)
    : config_dir_(std::move(config_dir)),
      options_(std::move(options)),
      workers_(options_.workers, registry_.line()) {
  // Made now so the folder is there before the page's first command; a folder that cannot be
  // made fails each load with its own text, and each load tries again.
  if (!config_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(config_dir_, ignored);
  }
  if (options_.maintenance_interval.count() > 0) maintenance_ = std::thread([this] { maintain(); });
}

Bridge::~Bridge() { shutdown(); }

void Bridge::handle(const std::string& command, const Json& message, Reply reply) {
  // Nothing may escape into the caller's event loop; an exception here can only be exhaustion.
  try {
    dispatch(command, message, reply);
  } catch (const std::exception& e) {
    reply(Outcome::failure(e.what()));
  }
}

void Bridge::dispatch(const std::string& word, const Json& message, const Reply& reply) {
  auto command = decode_command(word, message);
  if (!command) return reply(Outcome::failure(command.error()));
  auto cancel = [reply] { reply(Outcome::failure(kShutDown)); };
  if (auto* load_command = std::get_if<LoadCommand>(&command.value())) {
    workers_.post({.run = [this, db = std::move(load_command->db), reply] { load(db, reply); },
                   .cancel = cancel});
  } else if (auto* statement = std::get_if<StatementCommand>(&command.value())) {
    workers_.post({.run_in_line = [this, statement = std::move(*statement),
                                   reply](const Held& held) { run(held, statement, reply); },
                   .cancel = cancel});
  } else {
    workers_.post({.run_in_line = [this, db = std::get<CloseCommand>(command.value()).db,
                                   reply](const Held& held) { close(held, db, reply); },
                   .cancel = cancel});
  }
}

// The file work runs outside the registry's line; only putting the pool in waits for its turn,
// so a load never holds up statements on other pools while it opens files.
void Bridge::load(const std::string& db, const Reply& reply) {
  auto target = map_connection_string(db, config_dir_);
  if (!target) return reply(Outcome::failure(target.error()));

  // The host hands over an empty path when it could not find the user's configuration folder.
  if (config_dir_.empty()) return reply(Outcome::failure(kNoAppPath));
  std::error_code error;
  std::filesystem::create_directories(config_dir_, error);
  if (error) return reply(Outcome::failure("Problem creating App directory!"));

  if (!target.value().in_memory) {
    std::error_code inspect_error;  // a path that cannot be inspected counts as absent
    if (!std::filesystem::exists(target.value().file, inspect_error)) {
      auto created = create_database(target.value().creation_uri, options_.pool.connection);
      if (!created) return reply(Outcome::failure(created.error()));
    }
  }

  auto pool = ConnectionPool::open(std::move(target.value()), options_.pool);
  if (!pool) return reply(Outcome::failure(pool.error()));
  {
    Held held(registry_.line());
    registry_.put(held, db, std::move(pool.value()));
  }
  reply(Outcome::success(db));
}

void Bridge::run(const Held& held, const StatementCommand& statement, const Reply& reply) {
  auto pool = registry_.find(held, statement.db);
  if (!pool) return reply(Outcome::failure(not_loaded(statement.db)));
  auto connection = pool->acquire();
  if (!connection) return reply(Outcome::failure(connection.error()));
  if (statement.select) {
    auto rows = connection.value()->select(statement.query, statement.values);
    if (!rows) return reply(Outcome::failure(rows.error()));
    return reply(Outcome::success(channel::JsonText(std::move(rows).value())));
  }
  auto result = connection.value()->execute(statement.query, statement.values);
  if (!result) return reply(Outcome::failure(result.error()));
  reply(
      Outcome::success(Json::array({result.value().rows_affected, result.value().last_insert_id})));
}

void Bridge::close(const Held& held, const std::optional<std::string>& db, const Reply& reply) {
  if (db) {
    auto pool = registry_.find(held, *db);
    if (!pool) return reply(Outcome::failure(not_loaded(*db)));
    pool->close();
  } else {
    registry_.close_all(held);
  }
  reply(Outcome::success(true));
}

void Bridge::maintain() {
  std::unique_lock lock(maintenance_mutex_);
  for (;;) {
    if (maintenance_wake_.wait_for(lock, options_.maintenance_interval,
                                   [&] { return maintenance_stop_; }))
      return;
    lock.unlock();
    std::vector<std::shared_ptr<ConnectionPool>> pools;
    {
      Held held(registry_.line());
      pools = registry_.pools(held);
    }
    for (auto& pool : pools) pool->reap();
    lock.lock();
  }
}

void Bridge::shutdown() {
  if (shut_down_.exchange(true)) return;
  {
    std::lock_guard lock(maintenance_mutex_);
    maintenance_stop_ = true;
  }
  maintenance_wake_.notify_all();
  if (maintenance_.joinable()) maintenance_.join();
  // Stopping the workers first means nothing can put a fresh pool in after the sweep below.
  workers_.stop();
  Held held(registry_.line());
  registry_.close_all(held);
}

}  // namespace kelvra::sql
