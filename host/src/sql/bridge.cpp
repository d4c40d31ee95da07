#include "sql/bridge.hpp"

#include <system_error>
#include <utility>

#include "sql/connection_string.hpp"

namespace kelvra::sql {

using channel::Json;
using channel::Outcome;
using channel::Reply;

namespace {

constexpr const char* kShutDown = "the database bridge has shut down";
constexpr const char* kNoAppPath = "No App path was found!";

std::string invalid_args(const std::string& name, const std::string& command,
                         const std::string& reason) {
  return "invalid args `" + name + "` for command `" + command + "`: " + reason;
}

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

const Json* field(const Json& message, const std::string& name) {
  if (!message.is_object()) return nullptr;
  auto it = message.find(name);
  return it == message.end() ? nullptr : &*it;
}

Result<std::string> string_arg(const Json& message, const std::string& name,
                               const std::string& command) {
  const Json* value = field(message, name);
  if (!value) return Error{invalid_args(name, command, "missing required key " + name)};
  if (!value->is_string())
    return Error{
        invalid_args(name, command, "invalid type: " + describe(*value) + ", expected a string")};
  return value->get<std::string>();
}

// `values` is required like every other argument: the page always sends a list, if empty.
Result<Json> list_arg(const Json& message, const std::string& name, const std::string& command) {
  const Json* value = field(message, name);
  if (!value) return Error{invalid_args(name, command, "missing required key " + name)};
  if (!value->is_array())
    return Error{
        invalid_args(name, command, "invalid type: " + describe(*value) + ", expected a sequence")};
  return *value;
}

// Absent and null both mean "not given".
Result<std::optional<std::string>> optional_string_arg(const Json& message, const std::string& name,
                                                       const std::string& command) {
  const Json* value = field(message, name);
  if (!value || value->is_null()) return std::optional<std::string>{};
  if (!value->is_string())
    return Error{
        invalid_args(name, command, "invalid type: " + describe(*value) + ", expected a string")};
  return std::optional<std::string>(value->get<std::string>());
}

std::string not_loaded(const std::string& db) { return "database " + db + " not loaded"; }

}  // namespace

std::shared_ptr<Bridge> Bridge::create(std::filesystem::path config_dir, BridgeOptions options) {
  return std::shared_ptr<Bridge>(new Bridge(std::move(config_dir), std::move(options)));
}

Bridge::Bridge(std::filesystem::path config_dir, BridgeOptions options)
    : config_dir_(std::move(config_dir)),
      options_(std::move(options)),
      workers_(options_.workers, registry_.line()) {
  std::error_code error;
  if (config_dir_.empty()) {
    startup_problem_ = kNoAppPath;
  } else if (std::filesystem::create_directories(config_dir_, error); error) {
    startup_problem_ = "problems creating App directory!";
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

void Bridge::dispatch(const std::string& command, const Json& message, const Reply& reply) {
  auto cancel = [reply] { reply(Outcome::failure(kShutDown)); };
  auto fail = [&](const std::string& text) { reply(Outcome::failure(text)); };

  if (command == "load") {
    auto db = string_arg(message, "db", command);
    if (!db) return fail(db.error());
    workers_.post({.run = [this, db = db.value(), reply] { load(db, reply); }, .cancel = cancel});
  } else if (command == "execute" || command == "select") {
    auto db = string_arg(message, "db", command);
    if (!db) return fail(db.error());
    auto query = string_arg(message, "query", command);
    if (!query) return fail(query.error());
    auto values = list_arg(message, "values", command);
    if (!values) return fail(values.error());
    const bool is_select = command == "select";
    workers_.post({.run_in_line =
                       [this, is_select, db = db.value(), query = query.value(),
                        values = std::move(values.value()), reply](const Held& held) {
                         if (is_select) {
                           select(held, db, query, values, reply);
                         } else {
                           execute(held, db, query, values, reply);
                         }
                       },
                   .cancel = cancel});
  } else if (command == "close") {
    auto db = optional_string_arg(message, "db", command);
    if (!db) return fail(db.error());
    workers_.post({.run_in_line = [this, db = db.value(),
                                   reply](const Held& held) { close(held, db, reply); },
                   .cancel = cancel});
  } else {
    fail("command " + command + " not found");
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

void Bridge::execute(const Held& held, const std::string& db, const std::string& query,
                     const Json& values, const Reply& reply) {
  auto pool = registry_.find(held, db);
  if (!pool) return reply(Outcome::failure(not_loaded(db)));
  auto connection = pool->acquire();
  if (!connection) return reply(Outcome::failure(connection.error()));
  auto result = connection.value()->execute(query, values);
  if (!result) return reply(Outcome::failure(result.error()));
  reply(
      Outcome::success(Json::array({result.value().rows_affected, result.value().last_insert_id})));
}

void Bridge::select(const Held& held, const std::string& db, const std::string& query,
                    const Json& values, const Reply& reply) {
  auto pool = registry_.find(held, db);
  if (!pool) return reply(Outcome::failure(not_loaded(db)));
  auto connection = pool->acquire();
  if (!connection) return reply(Outcome::failure(connection.error()));
  auto rows = connection.value()->select(query, values);
  if (!rows) return reply(Outcome::failure(rows.error()));
  reply(Outcome::success(channel::JsonText(std::move(rows.value()))));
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
