#pragma once
// The database bridge: the page's "load", "execute", "select" and "close" commands on SQLite files
// in the application's configuration directory.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "channel/plugin.hpp"
#include "sql/command.hpp"
#include "sql/pool.hpp"
#include "sql/registry.hpp"
#include "sql/worker_pool.hpp"

namespace kelvra::sql {

struct BridgeOptions {
  PoolSettings pool = {};
  std::size_t workers = 3;
  // How often idle and aged connections are closed; zero turns the sweep off.
  std::chrono::milliseconds maintenance_interval{std::chrono::minutes(1)};
};

class Bridge final : public channel::Plugin {
 public:
  // Creates `config_dir` and its parents; if that fails, each load tries again and fails with the
  // reason.
  static std::shared_ptr<Bridge> create(std::filesystem::path config_dir,
                                        BridgeOptions options = {});
  ~Bridge() override;
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Checks the arguments at once and queues the work; never waits.
  void handle(const std::string& command, const channel::Json& message,
              channel::Reply reply) override;
  // Fails what is still queued, waits for running commands and closes every pool. Later commands
  // fail at once.
  void shutdown() override;

 private:
  using Held = DatabaseRegistry::Held;

  Bridge(std::filesystem::path config_dir, BridgeOptions options);
  void dispatch(const std::string& word, const channel::Json& message, const channel::Reply& reply);
  void load(const std::string& db, const channel::Reply& reply);
  // execute or select, holding the registry's line from the lookup to the reply.
  void run(const Held& held, const StatementCommand& statement, const channel::Reply& reply);
  void close(const Held& held, const std::optional<std::string>& db, const channel::Reply& reply);
  void maintain();

  const std::filesystem::path config_dir_;
  const BridgeOptions options_;
  DatabaseRegistry registry_;
  std::atomic<bool> shut_down_{false};

  std::mutex maintenance_mutex_;
  std::condition_variable maintenance_wake_;
  bool maintenance_stop_ = false;
  std::thread maintenance_;

  // Last, so its threads are gone before anything they use.
  WorkerPool workers_;
};

}  // namespace kelvra::sql
