#pragma once
// The host's one way to run work off the main thread: a few threads that run the bridge's
// commands, so the caller's thread never waits on SQLite, and those that read and write the files
// the user picks (main.cpp).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "sql/ticket_lock.hpp"

namespace kelvra::sql {

class WorkerPool {
 public:
  struct Job {
    // Exactly one of the two is set. A job `in_line` takes its ticket on `line` in the same step
    // that removes it from the queue, so such jobs hold the line in the order they were posted,
    // and runs while holding it.
    std::function<void()> run = {};
    std::function<void(const TicketLock::Guard&)> run_in_line = {};
    // Answers for a job that will never run (posted after, or still queued at, stop()).
    std::function<void()> cancel = {};
  };

  WorkerPool(std::size_t threads, TicketLock& line);
  // A pool without a line, for jobs that `run` only; one posted `in_line` is cancelled.
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(Job job);
  // Cancels what is still queued, lets running jobs finish and joins the threads. Must not be
  // called from a job.
  void stop();

 private:
  WorkerPool(std::size_t threads, TicketLock* line);
  void work();

  TicketLock* const line_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kelvra::sql
