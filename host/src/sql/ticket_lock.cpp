#include "sql/ticket_lock.hpp"

namespace kelvra::sql {

TicketLock::Ticket TicketLock::take() {
  std::lock_guard lock(mutex_);
  return next_++;
}

TicketLock::Guard::Guard(TicketLock& lock, Ticket ticket) : lock_(lock) {
  std::unique_lock held(lock_.mutex_);
  lock_.turn_.wait(held, [&] { return lock_.serving_ == ticket; });
}

TicketLock::Guard::~Guard() {
  {
    std::lock_guard held(lock_.mutex_);
    ++lock_.serving_;
  }
  // Waiters check for their own number, so all of them must hear of the change.
  lock_.turn_.notify_all();
}

}  // namespace kelvra::sql
