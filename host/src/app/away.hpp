#pragma once
// Whether the user is away from the desk, from what the desktop reports (the session locked, the
// system asleep, no input for a while), and the page's two commands about it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "channel/outcome.hpp"

namespace kelvra::app {

// The page is told "away" with the instant away began and "back" with the instant of the
// return, both in milliseconds since the Unix epoch.
using AwayNews = std::function<void(std::string_view name, std::int64_t at_ms)>;

// The longest idle time the page may ask to count as away: 30 minutes.
inline constexpr int kMaxAwayIdleSeconds = 30 * 60;

// Combines the desktop's reasons for being away. Says "away" once, when the first reason begins,
// with the earliest instant any reason gives; says "back" once every reason has ended. Only while
// the page watches: before that and after it stops, reports change nothing and nothing is said.
// One thread.
class AwayState {
 public:
  explicit AwayState(AwayNews news) : news_(std::move(news)) {}

  // Counts `idle_seconds` without input as away; 0 stops watching and forgets every reason.
  void watch(int idle_seconds);
  int idle_seconds() const { return idle_seconds_; }
  bool watching() const { return idle_seconds_ > 0; }
  bool away() const { return away_; }

  void locked(bool on, std::int64_t now_ms);
  void asleep(bool on, std::int64_t now_ms);
  // The last input was `idle_ms` before `now_ms`.
  void idle_for(std::int64_t idle_ms, std::int64_t now_ms);

 private:
  void settle(std::int64_t now_ms);

  AwayNews news_;
  int idle_seconds_ = 0;
  std::optional<std::int64_t> locked_since_;
  std::optional<std::int64_t> asleep_since_;
  std::optional<std::int64_t> idle_since_;
  bool away_ = false;
};

// What a desktop offers to tell that the user is away; each a source the host found.
struct AwaySources {
  bool lock = false;   // the session's lock (logind, a screen saver)
  bool sleep = false;  // the system's suspend
  bool idle = false;   // the time since the last input
};

// The awaySources command's answer: {available, reason}, unavailable with the reason when the
// desktop offers none of the sources.
channel::Outcome away_sources_answer(const AwaySources& sources);

// The watchAway command: reads `idleSeconds`, a whole number from 0 to kMaxAwayIdleSeconds, and
// hands it to `watch`; answers null.
channel::Outcome watch_away(const channel::Json& message, const std::function<void(int)>& watch);

}  // namespace kelvra::app
