#pragma once
// A lock that serves its callers strictly in the order they joined the line. std::mutex makes no
// such promise, and the page relies on statements running in the order it sent them.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kelvra::sql {

class TicketLock {
 public:
  using Ticket = std::uint64_t;

  // Joins the line without waiting. Every ticket taken must be turned into a Guard, or the line
  // stalls behind it.
  Ticket take();

  // Holds the lock from its turn until destruction.
  class Guard {
   public:
    Guard(TicketLock& lock, Ticket ticket);
    explicit Guard(TicketLock& lock) : Guard(lock, lock.take()) {}
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    const TicketLock& lock() const { return lock_; }

   private:
    TicketLock& lock_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  Ticket next_ = 0;
  Ticket serving_ = 0;
};

}  // namespace kelvra::sql
