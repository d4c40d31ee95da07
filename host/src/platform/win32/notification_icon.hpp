#pragma once
// The program's one icon in the notification area: the time left in its tooltip, a left click
// that shows or hides the window, a menu of the program's actions on a right click, and the
// phase-end balloons. The presence (platform/desktop_presence.hpp) and the notifier
// (platform/notifier.hpp) share it.

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/desktop_presence.hpp"
#include "app/host_config.hpp"
#include "app/notify.hpp"

namespace kelvra::platform {

// The hidden window that owns the icon, and the message the notification area sends it.
inline constexpr const wchar_t* kNotificationWindowClass = L"app.kelvra.Kelvra.Notifications";
inline constexpr UINT kNotificationMessage = WM_APP + 3;
inline constexpr UINT kNotificationIconId = 1;

// The menu's commands (WM_COMMAND to the icon's window). Each is the action itself, not a
// place in the menu, so a click on an item shown before the presence changed does what it said.
enum MenuCommand : UINT {
  kShowWindowCommand = 1,
  kHideWindowCommand,
  kStartTimerCommand,
  kPauseTimerCommand,
  kPlaySoundsCommand,
  kPauseSoundsCommand,
  kQuitCommand,
};

// How the icon reaches the notification area: Shell_NotifyIconW, or a test's recorder that
// passes the calls on to it.
using NotifyIconCall = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
void set_notify_icon_call(NotifyIconCall call);

// Main thread only.
class NotificationIcon {
 public:
  explicit NotificationIcon(const app::HostConfig& config);
  ~NotificationIcon();
  NotificationIcon(const NotificationIcon&) = delete;
  NotificationIcon& operator=(const NotificationIcon&) = delete;

  // The program's window, and how to ask its page for one of its actions ("startTimer"...).
  // Adds the icon, which stays until the window is destroyed.
  void attach(HWND main_window, std::function<void(std::string_view action)> page_action);
  // The window is being destroyed: the icon goes with it, and nothing adds it again.
  void detach();

  void show(const app::DesktopPresence& presence);
  void notify(const app::Notification& notification);

  // Closing the window hides it instead, while the page asks to keep running and the icon is
  // there to bring it back. Whether it did.
  bool hide_on_close();

  // Whether the notification area took the icon.
  bool present() const { return added_; }
  // The icon's window, to which the notification area and the menu send their messages.
  HWND window() const { return window_; }
  // The menu as a right click shows it now; the caller destroys it.
  HMENU make_menu() const;
  // Runs a menu command, when the menu would have it enabled now.
  void run(UINT command);
  // The tooltip's text for `presence`: the time left, then the phase and the task.
  static std::wstring tooltip_of(const app::DesktopPresence& presence);

  // The icon's window procedure; `self` is its user data.
  LRESULT receive(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  bool ready();
  void add();
  NOTIFYICONDATAW base() const;
  void apply_tooltip();
  bool main_visible() const;
  void show_main();
  void hide_main();
  void toggle_main();
  void open_menu(POINT where);

  std::wstring product_name_;
  std::wstring main_class_;
  HWND window_ = nullptr;
  HWND main_ = nullptr;
  HICON icon_ = nullptr;
  std::function<void(std::string_view)> page_action_;
  app::DesktopPresence shown_;
  std::wstring tip_;          // the tooltip the notification area has
  std::wstring wanted_tip_;   // the one it gets next
  std::uint64_t tip_at_ = 0;  // GetTickCount64 when it last got one
  bool timer_set_ = false;
  bool added_ = false;
  bool version4_ = false;
  bool ended_ = false;
  UINT taskbar_created_ = 0;
};

// The process's icon: made by whichever asks first, gone when the last holder lets it go.
std::shared_ptr<NotificationIcon> notification_icon(const app::HostConfig& config);

}  // namespace kelvra::platform
