/*
 * Keeps one shared pool per connection string, with each operation first checking that the
 * caller's guard belongs to this registry's own line. Closed pools can stay in the map, so a pool
 * that find returns may already be closed.
 */
#include "sql/registry.hpp"

#include <cassert>

namespace kelvra::sql {

void DatabaseRegistry::check([[maybe_unused]] const Held& held) const {
  // Comparing addresses catches a guard on another registry's line. With NDEBUG defined, nothing
  // is checked.
  assert(&held.lock() == &line_);
}

std::shared_ptr<ConnectionPool> DatabaseRegistry::find(const Held& held,
                                                       const std::string& db) const {
  check(held);
  auto it = pools_.find(db);
  return it == pools_.end() ? nullptr : it->second;
}

void DatabaseRegistry::put(const Held& held, const std::string& db,
                           std::shared_ptr<ConnectionPool> pool) {
  check(held);
  auto& slot = pools_[db];
  // A new key starts with a null slot. An old pool is closed explicitly because others may still
  // share it.
  if (slot) slot->close();
  slot = std::move(pool);
}

std::vector<std::shared_ptr<ConnectionPool>> DatabaseRegistry::pools(const Held& held) const {
  check(held);
  std::vector<std::shared_ptr<ConnectionPool>> all;
  for (const auto& [db, pool] : pools_) all.push_back(pool);
  return all;
}

void DatabaseRegistry::close_all(const Held& held) {
  check(held);
  for (auto& [db, pool] : pools_) pool->close();
}

}  // namespace kelvra::sql
