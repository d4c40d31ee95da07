#pragma once
// What the host does when the web engine's process dies under the page: it loads the start
// page again with a mark in its address, from which the page learns to tell the user once. A
// page that keeps dying is not loaded again and again.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace kelvra::app {

// The query parameter of the mark; the page reads it and takes it out of its address.
inline constexpr std::string_view kRecoveredParameter = "recovered";

// `address` with the mark added to its query, before any fragment.
std::string recovered_address(std::string_view address);

// How many reloads a stretch of time allows before the host gives up on the page.
class RecoveryLimit {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kReloads = 3;
  static constexpr std::chrono::seconds kStretch{60};

  // Whether one more reload at `now` stays within kReloads in any kStretch; counts it if so.
  bool allow(Clock::time_point now);

 private:
  std::deque<Clock::time_point> recent_;
};

}  // namespace kelvra::app
