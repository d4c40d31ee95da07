#include "sql/worker_pool.hpp"

#include <optional>

namespace kelvra::sql {

WorkerPool::WorkerPool(std::size_t threads, TicketLock& line) : WorkerPool(threads, &line) {}

WorkerPool::WorkerPool(std::size_t threads) : WorkerPool(threads, nullptr) {}

WorkerPool::WorkerPool(std::size_t threads, TicketLock* line) : line_(line) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_ && (line_ || !job.run_in_line)) {
      queue_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  if (job.cancel) job.cancel();
}

void WorkerPool::stop() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Emptied under the mutex but cancelled after its release, so a `cancel` callback can call
    // `post` without deadlock.
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (auto& job : dropped) {
    if (job.cancel) job.cancel();
  }
  for (auto& thread : threads_) {
    // A joined thread is no longer joinable, so the destructor can follow an explicit `stop()`.
    if (thread.joinable()) thread.join();
  }
}

void WorkerPool::work() {
  for (;;) {
    Job job;
    std::optional<TicketLock::Ticket> ticket;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      if (job.run_in_line) ticket = line_->take();
    }
    // A throwing job drops its reply unanswered, which fails the command; the thread lives on.
    try {
      if (ticket) {
        TicketLock::Guard guard(*line_, *ticket);
        job.run_in_line(guard);
      } else if (job.run) {
        job.run();
      }
    } catch (...) {
    }
  }
}

}  // namespace kelvra::sql
