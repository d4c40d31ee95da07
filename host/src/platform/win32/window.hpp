#pragma once
// The program's one top-level window.

#include <windows.h>

#include <functional>
#include <string>

#include "app/host_config.hpp"

namespace kelvra::platform {

// The icon group in the executable's resources (windows/kelvra.rc.in).
inline constexpr int kIconGroup = 32512;
// Asks the window to come to the front; a second start posts it.
inline constexpr UINT kBringForward = WM_APP + 2;

// What the window tells its owner, on the UI thread. Any may be empty.
struct WindowEvents {
  std::function<void()> resized;         // the client area changed size
  std::function<void()> moved;           // the window moved on screen
  std::function<void()> focused;         // the window got the keyboard focus
  std::function<void()> quit;            // Ctrl+Q while the window itself has the focus
  std::function<bool()> closing;         // the user closes the window; true when it stays (hidden)
  std::function<void(UINT)> registered;  // a message of RegisterWindowMessageW's arrived
  std::function<void()> destroyed;       // the window is being destroyed (WM_DESTROY)
  std::function<void(bool)> locked;      // the session locked (true) or unlocked
  std::function<void(bool)> asleep;      // the system suspends (true) or resumed
  std::function<void()> idle_tick;       // the idle-time timer (kIdleTimer) fired
};

// The timer id whose WM_TIMER is WindowEvents::idle_tick.
inline constexpr UINT_PTR kIdleTimerId = 0x4b41;

// A hidden window of class `class_name`, titled and sized by `settings`: the client area is
// settings.inner_size in logical pixels, scaled for the DPI of the monitor the window is on, and
// again when it moves to a monitor of another DPI. `events` must outlive the window.
HWND make_window(const std::wstring& class_name, const app::WindowSettings& settings,
                 WindowEvents* events);

// Shows the window as `settings` ask (maximized, focused, ...).
void show_window(HWND window, const app::WindowSettings& settings);

// Shows a hidden window, restores a minimized one, and brings it to the front.
void bring_forward(HWND window);

}  // namespace kelvra::platform
