#pragma once
// The open pools by connection string, exactly as the page wrote it. Every access needs the
// registry's line held; the Guard parameter is the proof.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sql/pool.hpp"
#include "sql/ticket_lock.hpp"

namespace kelvra::sql {

class DatabaseRegistry {
 public:
  using Held = TicketLock::Guard;

  TicketLock& line() { return line_; }

  // nullptr when `db` was never loaded.
  std::shared_ptr<ConnectionPool> find(const Held& held, const std::string& db) const;
  // Adds the pool or replaces the one under `db`, which is closed.
  void put(const Held& held, const std::string& db, std::shared_ptr<ConnectionPool> pool);
  std::vector<std::shared_ptr<ConnectionPool>> pools(const Held& held) const;
  // Entries stay, holding closed pools.
  void close_all(const Held& held);

 private:
  void check(const Held& held) const;

  TicketLock line_;
  std::map<std::string, std::shared_ptr<ConnectionPool>> pools_;
};

}  // namespace kelvra::sql
