#include "sql/ticket_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "sql/worker_pool.hpp"

namespace kelvra::sql {
namespace {

using namespace std::chrono_literals;

// Waiters are let in by ticket, not by who started waiting first or who wakes first.
TEST(TicketLock, ServesTicketsInTheOrderTheyWereTaken) {
  TicketLock lock;
  std::mutex record;
  std::vector<TicketLock::Ticket> order;
  std::vector<std::thread> waiters;
  {
    TicketLock::Guard first(lock);
    std::vector<TicketLock::Ticket> tickets;
    for (int i = 0; i < 5; ++i) tickets.push_back(lock.take());
    // Start the waiters last ticket first, so arrival order is the reverse of ticket order.
    for (auto it = tickets.rbegin(); it != tickets.rend(); ++it) {
      waiters.emplace_back([&, ticket = *it] {
        TicketLock::Guard held(lock, ticket);
        std::lock_guard g(record);
        order.push_back(ticket);
      });
      std::this_thread::sleep_for(5ms);
    }
  }
  for (auto& w : waiters) w.join();
  EXPECT_EQ(order, (std::vector<TicketLock::Ticket>{1, 2, 3, 4, 5}));
}

TEST(WorkerPool, StopCancelsQueuedJobsAndFinishesRunningOnes) {
  TicketLock line;
  WorkerPool pool(1, line);
  std::promise<void> started, release;
  std::atomic<int> ran = 0, cancelled = 0;
  pool.post({.run =
                 [&] {
                   started.set_value();
                   release.get_future().wait();
                   ++ran;
                 },
             .cancel = [&] { ++cancelled; }});
  started.get_future().wait();
  for (int i = 0; i < 3; ++i) {
    pool.post(
        {.run_in_line = [&](const TicketLock::Guard&) { ++ran; }, .cancel = [&] { ++cancelled; }});
  }
  std::thread stopper([&] { pool.stop(); });
  while (cancelled < 3) std::this_thread::sleep_for(1ms);
  release.set_value();
  stopper.join();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(cancelled, 3);

  pool.post({.run = [&] { ++ran; }, .cancel = [&] { ++cancelled; }});
  EXPECT_EQ(cancelled, 4);
  EXPECT_EQ(ran, 1);
  // The line is free: no ticket was taken by a job that never ran.
  TicketLock::Guard free(line);
}

TEST(WorkerPool, WithoutALineRunsPlainJobsAndCancelsThoseInLine) {
  WorkerPool pool(1);
  std::promise<void> ran, cancelled;
  pool.post({.run_in_line = [](const TicketLock::Guard&) { ADD_FAILURE() << "ran in no line"; },
             .cancel = [&] { cancelled.set_value(); }});
  pool.post({.run = [&] { ran.set_value(); }});
  EXPECT_EQ(cancelled.get_future().wait_for(0s), std::future_status::ready);
  EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace kelvra::sql
