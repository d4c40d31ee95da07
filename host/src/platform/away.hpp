#pragma once
// The desktop's signs that the user is away: the session locking, the system suspending, no
// input for a while. The page hears of them as host actions ("away", "back"; app/away.hpp).

#include <functional>

#include "app/away.hpp"

namespace kelvra::platform {

struct AwayWatch {
  // The sources this desktop offers; found on first use, after the window is up.
  std::function<app::AwaySources()> sources;
  // Counts `idle_seconds` without input as away and tells the page; 0 stops watching (and any
  // reading of the idle time).
  std::function<void(int idle_seconds)> watch;
};

// Main thread only.
AwayWatch desktop_away_watch();

}  // namespace kelvra::platform
