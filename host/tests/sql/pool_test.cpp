/*
 * Checks how a connection pool lends, queues, times out and retires connections, against a real
 * SQLite file in a directory made for each test. A lease returns its connection when it is
 * destroyed, so the tests end a scope, or move a lease into a short block, to choose the moment of
 * return. Queueing is checked with real threads that poll the waiting count, and ageing with a
 * clock the test moves by hand.
 */
#include "sql/pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support.hpp"

namespace kelvra::sql {
namespace {

using namespace std::chrono_literals;
using testing::Json;

class PoolTest : public ::testing::Test {
 protected:
  // The file must be created first, because the open flags leave out SQLITE_OPEN_CREATE. Failures
  // use EXPECT, as ASSERT cannot be used in a function that returns a value.
  std::shared_ptr<ConnectionPool> open(PoolSettings settings) {
    auto file = dir.path() / "p.db";
    EXPECT_TRUE(create_database(file_uri(file), {}).ok());
    DatabaseTarget target{
        .file = file, .uri = file_uri(file), .flags = SQLITE_OPEN_URI | SQLITE_OPEN_READWRITE};
    auto pool = ConnectionPool::open(target, std::move(settings));
    EXPECT_TRUE(pool.ok()) << pool.error();
    return pool.value();
  }
  // A connection carries a temporary table only it can see, so a new one is told apart.
  static void mark(Connection& c) {
    ASSERT_TRUE(c.execute("CREATE TEMP TABLE mark(x)", Json::array()).ok());
  }
  // The select fails when the table does not exist on this connection, so false means a different
  // connection from the marked one.
  static bool marked(Connection& c) { return c.select("SELECT * FROM mark", Json::array()).ok(); }

  testing::TempDir dir;
};

TEST_F(PoolTest, OpensOneConnectionAtOnceAndFailsOnAFileItCannotOpen) {
  auto pool = open({});
  EXPECT_EQ(pool->size(), 1u);
  EXPECT_EQ(pool->idle(), 1u);

  auto missing = dir.path() / "missing" / "x.db";
  auto failed = ConnectionPool::open(
      {.file = missing, .uri = file_uri(missing), .flags = SQLITE_OPEN_URI | SQLITE_OPEN_READWRITE},
      {});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "error returned from database: unable to open database file");
}

TEST_F(PoolTest, WaitersAreServedInArrivalOrder) {
  auto pool = open({.max_connections = 1});
  auto held = pool->acquire();
  ASSERT_TRUE(held.ok());

  std::mutex record;
  std::vector<int> served;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&, i] {
      auto lease = pool->acquire();
      ASSERT_TRUE(lease.ok()) << lease.error();
      // The lease is still held here, and with a single connection the next waiter cannot be
      // served before it ends, so entries land in the order of service.
      std::lock_guard lock(record);
      served.push_back(i);
    });
    // Each waiter is queued before the next one starts.
    while (pool->waiting() < static_cast<std::size_t>(i + 1)) std::this_thread::sleep_for(1ms);
  }
  { auto release = std::move(held.value()); }
  for (auto& w : waiters) w.join();
  EXPECT_EQ(served, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(pool->size(), 1u);
}

TEST_F(PoolTest, TimesOutWhenEveryConnectionIsLent) {
  auto pool = open({.max_connections = 2, .acquire_timeout = 50ms});
  auto a = pool->acquire();
  auto b = pool->acquire();
  ASSERT_TRUE(a.ok() && b.ok());
  auto c = pool->acquire();
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error(), "pool timed out while waiting for an open connection");
  // A waiter that gave up must leave the queue, or a returned connection could be kept for nobody.
  EXPECT_EQ(pool->waiting(), 0u);
  { auto release = std::move(a.value()); }
  EXPECT_TRUE(pool->acquire().ok());
}

TEST_F(PoolTest, CloseFailsWaitersAndLaterCallersAndClosesLentConnections) {
  auto pool = open({.max_connections = 1});
  auto held = pool->acquire();
  ASSERT_TRUE(held.ok());
  std::string waiter_error;
  std::thread waiter([&] {
    auto lease = pool->acquire();
    waiter_error = lease.ok() ? "served" : lease.error();
  });
  while (pool->waiting() == 0) std::this_thread::sleep_for(1ms);
  // One lease is still out and this same thread returns it later, so close() must not wait for it.
  pool->close();
  waiter.join();
  EXPECT_EQ(waiter_error, "attempted to acquire a connection on a closed pool");
  EXPECT_EQ(pool->acquire().error(), "attempted to acquire a connection on a closed pool");
  // The lent connection still counts until its lease ends; then it is closed instead of becoming
  // idle.
  EXPECT_EQ(pool->size(), 1u);
  { auto release = std::move(held.value()); }
  EXPECT_EQ(pool->size(), 0u);
}

TEST_F(PoolTest, AgedAndIdleConnectionsAreRetired) {
  // The pool's clock function holds its own reference, so the time value lives as long as that
  // function does.
  auto now = std::make_shared<std::atomic<PoolSettings::Clock::time_point>>(
      PoolSettings::Clock::time_point{});
  auto pool =
      open({.idle_timeout = 10min, .max_lifetime = 30min, .now = [now] { return now->load(); }});
  auto advance = [&](auto by) { now->store(now->load() + by); };

  {
    auto c = pool->acquire();
    ASSERT_TRUE(c.ok());
    mark(*c.value());
  }
  advance(9min);
  pool->reap();
  EXPECT_EQ(pool->size(), 1u);
  {
    auto c = pool->acquire();  // idle for 9 minutes: still the same connection
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(marked(*c.value()));
  }
  // Clock at 19 minutes: the last return was at 9, so the connection has been idle for exactly 10
  // and the limit is inclusive. Its age of 19 is still below 30.
  advance(10min);
  pool->reap();
  EXPECT_EQ(pool->size(), 0u);

  {
    auto c = pool->acquire();
    ASSERT_TRUE(c.ok());
    EXPECT_FALSE(marked(*c.value()));
    mark(*c.value());
  }
  // Used every few minutes, yet retired at 30 minutes of age, when handed out or returned.
  for (int i = 0; i < 5; ++i) {
    // Opened at 19, the connection is used at ages 5, 10, 15, 20 and 25, never idle long enough to
    // retire.
    advance(5min);
    auto c = pool->acquire();
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(marked(*c.value())) << i;
  }
  // Age is now exactly 30, so acquire() replaces the connection without any call to reap().
  advance(5min);
  {
    auto c = pool->acquire();
    ASSERT_TRUE(c.ok());
    EXPECT_FALSE(marked(*c.value()));
    mark(*c.value());
    // Reaches the age limit while lent, so the return at the end of this block drops it.
    advance(30min);
  }
  EXPECT_EQ(pool->size(), 0u);
}

}  // namespace
}  // namespace kelvra::sql
