#pragma once
// A pool of connections on one database, opened on demand and handed out first come, first served.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "sql/connection.hpp"
#include "sql/connection_string.hpp"
#include "sql/errors.hpp"

namespace kelvra::sql {

struct PoolSettings {
  using Clock = std::chrono::steady_clock;

  std::size_t max_connections = 10;
  std::size_t min_connections = 0;
  std::chrono::milliseconds acquire_timeout{std::chrono::seconds(30)};
  std::chrono::milliseconds idle_timeout{std::chrono::minutes(10)};
  std::chrono::milliseconds max_lifetime{std::chrono::minutes(30)};
  bool test_before_acquire = true;
  ConnectionSettings connection = {};
  // The clock that ages connections; waiting for one always uses the real steady clock.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

class ConnectionPool : public std::enable_shared_from_this<ConnectionPool> {
 public:
  using Clock = PoolSettings::Clock;

  // Opens the first connection at once, so a file SQLite cannot open fails here.
  static Result<std::shared_ptr<ConnectionPool>> open(DatabaseTarget target, PoolSettings settings);
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // A connection on loan; it goes back to the pool (or is closed, if the pool was) when dropped.
  class Lease {
   public:
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) noexcept = default;
    ~Lease();
    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }

   private:
    friend class ConnectionPool;
    Lease(std::shared_ptr<ConnectionPool> pool, std::unique_ptr<Connection> connection,
          Clock::time_point opened_at);
    std::shared_ptr<ConnectionPool> pool_;
    std::unique_ptr<Connection> connection_;
    Clock::time_point opened_at_;
  };

  Result<Lease> acquire();
  // Closes the idle connections at once and the lent ones as they come back; later acquires fail.
  void close();
  bool closed() const;
  // Closes idle connections past the idle timeout or the lifetime, down to the minimum.
  void reap();

  std::size_t size() const;  // connections open, lent or idle
  std::size_t idle() const;
  std::size_t waiting() const;  // callers inside acquire()

 private:
  struct Idle {
    std::unique_ptr<Connection> connection;
    Clock::time_point opened_at;
    Clock::time_point idle_since;
  };

  ConnectionPool(DatabaseTarget target, PoolSettings settings);
  void give_back(std::unique_ptr<Connection> connection, Clock::time_point opened_at);
  bool expired(const Idle& idle, Clock::time_point now) const;

  const DatabaseTarget target_;
  const PoolSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Idle> idle_;              // most recently returned at the back
  std::deque<std::uint64_t> waiters_;  // arrival order of callers inside acquire()
  std::uint64_t next_waiter_ = 0;
  std::size_t size_ = 0;  // open connections, counting ones being opened
  bool closed_ = false;
};

}  // namespace kelvra::sql
