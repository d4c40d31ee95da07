#pragma once
// The Windows signs that the user is away: the session's lock (WM_WTSSESSION_CHANGE), the
// system's suspend (WM_POWERBROADCAST), both told by the window, and the time since the last
// input (GetLastInputInfo), read on the window's timer only while the page watches.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "app/away.hpp"
#include "platform/win32/window.hpp"

namespace kelvra::platform {

// The window's timer that reads the idle time, and how often it fires.
inline constexpr UINT_PTR kIdleTimer = kIdleTimerId;
inline constexpr UINT kIdlePollMs = 3000;

// Milliseconds since the last keyboard or pointer input of this session; none when unknown.
std::optional<std::int64_t> last_input_idle_ms();

// UI thread only.
class AwayWatcher {
 public:
  using IdleClock = std::function<std::optional<std::int64_t>()>;

  AwayWatcher(app::AwayNews news, IdleClock idle);
  ~AwayWatcher();
  AwayWatcher(const AwayWatcher&) = delete;
  AwayWatcher& operator=(const AwayWatcher&) = delete;

  // The window whose timer reads the idle time; null when it is gone.
  void attach(HWND window);
  void watch(int idle_seconds);
  void locked(bool on);
  void asleep(bool on);
  // The idle timer fired.
  void poll();
  static app::AwaySources sources() { return {.lock = true, .sleep = true, .idle = true}; }

 private:
  void arm_timer();

  app::AwayState state_;
  IdleClock idle_;
  HWND window_ = nullptr;
};

// The watcher of the open window, which the page's commands reach; null while none is open.
AwayWatcher* current_away_watcher();
void set_current_away_watcher(AwayWatcher* watcher);

}  // namespace kelvra::platform
