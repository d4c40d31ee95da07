/*
 * Lends connections to concurrent callers, with one mutex guarding the idle list, the waiting line
 * and the count. acquire joins the line, and its front caller reuses an idle connection, opens one
 * if there is room, or waits; dropping the Lease sends the connection through give_back. Pings,
 * opens and closes run outside the mutex so that a slow one does not hold up the others. Changes
 * that could let a waiter proceed are followed by notify_all.
 */
#include "sql/pool.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace kelvra::sql {

ConnectionPool::ConnectionPool(DatabaseTarget target, PoolSettings settings)
    : target_(std::move(target)), settings_(std::move(settings)) {}

ConnectionPool::~ConnectionPool() = default;

Result<std::shared_ptr<ConnectionPool>> ConnectionPool::open(DatabaseTarget target,
                                                             PoolSettings settings) {
  // No other thread can reach the pool yet, so its fields are filled without the mutex.
  std::shared_ptr<ConnectionPool> pool(new ConnectionPool(std::move(target), std::move(settings)));
  auto first = Connection::open(pool->target_.uri, pool->target_.flags, pool->settings_.connection);
  if (!first) return Error{first.error()};
  const auto now = pool->settings_.now();
  pool->idle_.push_back({std::move(first.value()), now, now});
  pool->size_ = 1;
  return pool;
}

ConnectionPool::Lease::Lease(std::shared_ptr<ConnectionPool> pool,
                             std::unique_ptr<Connection> connection, Clock::time_point opened_at)
    : pool_(std::move(pool)), connection_(std::move(connection)), opened_at_(opened_at) {}

ConnectionPool::Lease::~Lease() {
  // A moved-from Lease holds null pointers and returns nothing. The shared pointer keeps the pool
  // alive until the connection is back.
  if (pool_ && connection_) pool_->give_back(std::move(connection_), opened_at_);
}

// Reaching a limit counts as past it: with a 10 minute idle timeout, exactly 10 minutes idle is
// expired.
bool ConnectionPool::expired(const Idle& idle, Clock::time_point now) const {
  return now - idle.idle_since >= settings_.idle_timeout ||
         now - idle.opened_at >= settings_.max_lifetime;
}

// The deadline limits only the waiting; a ping or an open under way is not cut short by it.
Result<ConnectionPool::Lease> ConnectionPool::acquire() {
  const auto deadline = Clock::now() + settings_.acquire_timeout;
  // Connections retired on the way are closed after the pool's mutex is released.
  std::vector<std::unique_ptr<Connection>> retired;
  std::unique_lock lock(mutex_);
  if (closed_) return Error{kPoolClosed};
  const std::uint64_t me = next_waiter_++;
  waiters_.push_back(me);
  // If the leaver was at the front, the next caller must wake to learn that its turn has come.
  auto leave = [&] {
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), me));
    changed_.notify_all();
  };

  for (;;) {
    if (closed_) {
      leave();
      return Error{kPoolClosed};
    }
    // Only the longest-waiting caller may take a connection, which serves callers in order.
    if (waiters_.front() == me) {
      const auto now = settings_.now();
      bool broken = false;
      while (!idle_.empty()) {
        // Taking the newest first leaves surplus connections to age at the front until they
        // expire.
        Idle item = std::move(idle_.back());
        idle_.pop_back();
        if (expired(item, now)) {
          --size_;
          retired.push_back(std::move(item.connection));
          continue;
        }
        // Leaving the line before the ping lets the next caller go on meanwhile. The connection
        // still counts in size_.
        waiters_.pop_front();
        changed_.notify_all();
        lock.unlock();
        if (!settings_.test_before_acquire || item.connection->ping())
          return Lease(shared_from_this(), std::move(item.connection), item.opened_at);
        retired.push_back(std::move(item.connection));
        lock.lock();
        // The dead connection gives up its place. With a maximum of 1, size_ drops from 1 to 0, so
        // the next round can open a replacement, after checking closed_ again.
        --size_;
        waiters_.push_front(me);  // back to the place it had
        broken = true;
        break;
      }
      if (broken) continue;
      if (size_ < settings_.max_connections) {
        // With a maximum of 10 and 9 open, this makes 10 before the lock is released, so a second
        // caller cannot open an eleventh.
        ++size_;  // reserved while it opens outside the lock
        waiters_.pop_front();
        changed_.notify_all();
        lock.unlock();
        auto opened = Connection::open(target_.uri, target_.flags, settings_.connection);
        if (!opened) {
          lock.lock();
          // A failed open must return its reservation, or the pool would shrink for good.
          --size_;
          changed_.notify_all();
          return Error{opened.error()};
        }
        return Lease(shared_from_this(), std::move(opened.value()), settings_.now());
      }
    }
    // Any wake-up, even a spurious one, just repeats the checks above.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      leave();
      return Error{kPoolTimedOut};
    }
  }
}

void ConnectionPool::give_back(std::unique_ptr<Connection> connection,
                               Clock::time_point opened_at) {
  {
    std::lock_guard lock(mutex_);
    const auto now = settings_.now();
    if (closed_ || now - opened_at >= settings_.max_lifetime) {
      // The connection stays in the parameter here, for the reset below to close.
      --size_;
    } else {
      idle_.push_back({std::move(connection), opened_at, now});
    }
  }
  changed_.notify_all();
  connection.reset();  // a retired connection closes outside the lock
}

void ConnectionPool::close() {
  std::deque<Idle> retired;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Lent connections stay counted until give_back: 3 open with 2 idle leaves 1.
    size_ -= idle_.size();
    retired.swap(idle_);
  }
  changed_.notify_all();
}

bool ConnectionPool::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void ConnectionPool::reap() {
  std::vector<std::unique_ptr<Connection>> retired;
  {
    std::lock_guard lock(mutex_);
    const auto now = settings_.now();
    // The front holds the connections idle the longest.
    for (auto it = idle_.begin(); it != idle_.end() && size_ > settings_.min_connections;) {
      if (expired(*it, now)) {
        retired.push_back(std::move(it->connection));
        it = idle_.erase(it);
        --size_;
      } else {
        ++it;
      }
    }
  }
  // A lower count may make room for a waiter to open a connection.
  changed_.notify_all();
}

std::size_t ConnectionPool::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

std::size_t ConnectionPool::idle() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

std::size_t ConnectionPool::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

}  // namespace kelvra::sql
