#include "platform/win32/away_watch.hpp"

#include <chrono>
#include <utility>

#include "platform/away.hpp"

namespace kelvra::platform {
namespace {

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

AwayWatcher* current = nullptr;

}  // namespace

std::optional<std::int64_t> last_input_idle_ms() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof info;
  if (!GetLastInputInfo(&info)) return std::nullopt;
  // Both are 32-bit tick counts: the difference is right across the 49-day wrap.
  return static_cast<std::int64_t>(static_cast<DWORD>(GetTickCount() - info.dwTime));
}

AwayWatcher::AwayWatcher(app::AwayNews news, IdleClock idle)
    : state_(std::move(news)), idle_(std::move(idle)) {}

AwayWatcher::~AwayWatcher() {
  attach(nullptr);
  if (current == this) current = nullptr;
}

void AwayWatcher::attach(HWND window) {
  if (window_) KillTimer(window_, kIdleTimer);
  window_ = window;
  arm_timer();
}

void AwayWatcher::watch(int idle_seconds) {
  state_.watch(idle_seconds);
  arm_timer();
}

void AwayWatcher::arm_timer() {
  if (!window_) return;
  if (state_.watching())
    SetTimer(window_, kIdleTimer, kIdlePollMs, nullptr);
  else
    KillTimer(window_, kIdleTimer);
}

void AwayWatcher::locked(bool on) { state_.locked(on, now_ms()); }

void AwayWatcher::asleep(bool on) { state_.asleep(on, now_ms()); }

void AwayWatcher::poll() {
  if (!state_.watching() || !idle_) return;
  if (const auto idle = idle_()) state_.idle_for(*idle, now_ms());
}

AwayWatcher* current_away_watcher() { return current; }
void set_current_away_watcher(AwayWatcher* watcher) { current = watcher; }

AwayWatch desktop_away_watch() {
  return {[] { return current ? AwayWatcher::sources() : app::AwaySources{}; },
          [](int idle_seconds) {
            if (current) current->watch(idle_seconds);
          }};
}

}  // namespace kelvra::platform
