#include "platform/win32/notification_icon.hpp"

#include <windowsx.h>

#include <utility>

#include "platform/win32/com.hpp"
#include "platform/win32/window.hpp"

namespace kelvra::platform {
namespace {

NotifyIconCall notify_icon_call = Shell_NotifyIconW;

constexpr UINT_PTR kTooltipTimer = 1;
constexpr std::uint64_t kTooltipInterval = 1000;  // ms between two tooltips at most

// Copies as much of `text` as fits, never half of a surrogate pair.
template <std::size_t N>
void copy_text(wchar_t (&field)[N], std::wstring_view text) {
  std::size_t length = text.size() < N ? text.size() : N - 1;
  if (length < text.size() && length > 0 && IS_HIGH_SURROGATE(text[length - 1])) --length;
  text.copy(field, length);
  field[length] = L'\0';
}

LRESULT CALLBACK icon_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* icon = reinterpret_cast<NotificationIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (icon) {
    try {
      return icon->receive(message, wparam, lparam);
    } catch (...) {
      // Nothing unwinds into the window manager.
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The program's own window of class `name`, when the icon has not been told of one.
HWND find_own_window(const std::wstring& name) {
  HWND found = nullptr;
  while ((found = FindWindowExW(nullptr, found, name.c_str(), nullptr))) {
    DWORD process = 0;
    GetWindowThreadProcessId(found, &process);
    if (process == GetCurrentProcessId()) return found;
  }
  return nullptr;
}

}  // namespace

void set_notify_icon_call(NotifyIconCall call) {
  notify_icon_call = call ? call : Shell_NotifyIconW;
}

NotificationIcon::NotificationIcon(const app::HostConfig& config)
    : product_name_(to_wide(config.product_name)),
      main_class_(to_wide(config.identifier)),
      wanted_tip_(product_name_) {}

NotificationIcon::~NotificationIcon() {
  if (added_) {
    NOTIFYICONDATAW data = base();
    notify_icon_call(NIM_DELETE, &data);
  }
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (icon_) DestroyIcon(icon_);
}

NOTIFYICONDATAW NotificationIcon::base() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kNotificationIconId;
  return data;
}

bool NotificationIcon::ready() {
  if (window_) return true;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = icon_procedure;
  type.hInstance = instance;
  type.lpszClassName = kNotificationWindowClass;
  RegisterClassExW(&type);
  // A top-level window, never shown: a message-only one would miss TaskbarCreated, which is
  // broadcast to top-level windows.
  window_ = CreateWindowExW(0, kNotificationWindowClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                            instance, nullptr);
  if (!window_) return false;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  icon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconGroup), IMAGE_ICON,
                                        GetSystemMetrics(SM_CXSMICON),
                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  return true;
}

void NotificationIcon::add() {
  if (ended_ || added_ || !ready()) return;
  NOTIFYICONDATAW data = base();
  data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE | NIF_SHOWTIP;
  data.uCallbackMessage = kNotificationMessage;
  data.hIcon = icon_;
  copy_text(data.szTip, wanted_tip_);
  added_ = notify_icon_call(NIM_ADD, &data) != FALSE;
  if (!added_) return;
  tip_ = wanted_tip_;
  tip_at_ = GetTickCount64();
  data.uVersion = NOTIFYICON_VERSION_4;
  version4_ = notify_icon_call(NIM_SETVERSION, &data) != FALSE;
}

void NotificationIcon::attach(HWND main_window,
                              std::function<void(std::string_view action)> page_action) {
  main_ = main_window;
  page_action_ = std::move(page_action);
  ended_ = false;
  add();
}

void NotificationIcon::detach() {
  ended_ = true;
  main_ = nullptr;
  page_action_ = nullptr;
  if (window_ && timer_set_) KillTimer(window_, kTooltipTimer);
  timer_set_ = false;
  if (added_) {
    NOTIFYICONDATAW data = base();
    notify_icon_call(NIM_DELETE, &data);
    added_ = false;
  }
}

std::wstring NotificationIcon::tooltip_of(const app::DesktopPresence& presence) {
  // The page's tooltip already leads with the time left ("24:13 left · Pomodoro · task").
  const std::wstring tooltip = to_wide(presence.tooltip);
  return tooltip.empty() ? to_wide(presence.label) : tooltip;
}

void NotificationIcon::show(const app::DesktopPresence& presence) {
  shown_ = presence;
  wanted_tip_ = tooltip_of(presence);
  if (wanted_tip_.empty()) wanted_tip_ = product_name_;
  apply_tooltip();
}

// The notification area redraws the tooltip on each change; it gets at most one a second, and
// the latest wins.
void NotificationIcon::apply_tooltip() {
  if (!added_ || wanted_tip_ == tip_) return;
  const std::uint64_t now = GetTickCount64();
  if (now - tip_at_ < kTooltipInterval) {
    if (!timer_set_)
      timer_set_ = SetTimer(window_, kTooltipTimer,
                            static_cast<UINT>(kTooltipInterval - (now - tip_at_)), nullptr) != 0;
    return;
  }
  NOTIFYICONDATAW data = base();
  data.uFlags = NIF_TIP | NIF_SHOWTIP;
  copy_text(data.szTip, wanted_tip_);
  if (notify_icon_call(NIM_MODIFY, &data)) {
    tip_ = wanted_tip_;
    tip_at_ = now;
  }
}

void NotificationIcon::notify(const app::Notification& notification) {
  if (ended_) return;
  add();
  if (!added_) return;
  NOTIFYICONDATAW data = base();
  data.uFlags = NIF_INFO;
  copy_text(data.szInfoTitle, to_wide(notification.title));
  copy_text(data.szInfo, to_wide(notification.body));
  data.dwInfoFlags = NIIF_INFO;
  // The same icon each time: a new balloon replaces the one before.
  notify_icon_call(NIM_MODIFY, &data);
}

bool NotificationIcon::hide_on_close() {
  if (!shown_.keep_running || !added_ || !main_) return false;
  hide_main();
  return true;
}

bool NotificationIcon::main_visible() const { return main_ && IsWindowVisible(main_); }

void NotificationIcon::show_main() {
  HWND main = main_ ? main_ : find_own_window(main_class_);
  if (!main) return;
  bring_forward(main);
}

void NotificationIcon::hide_main() {
  // Hiding needs a way back, which only the icon gives.
  if (main_ && added_) ShowWindow(main_, SW_HIDE);
}

void NotificationIcon::toggle_main() {
  if (main_visible() && !IsIconic(main_))
    hide_main();
  else
    show_main();
}

HMENU NotificationIcon::make_menu() const {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  const auto add_item = [menu](UINT command, const wchar_t* label, bool enabled) {
    AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command, label);
  };
  const std::wstring show = L"Show " + product_name_;
  const std::wstring hide = L"Hide " + product_name_;
  if (main_visible())
    add_item(kHideWindowCommand, hide.c_str(), added_);
  else
    add_item(kShowWindowCommand, show.c_str(), true);
  if (shown_.can_pause_timer)
    add_item(kPauseTimerCommand, L"Pause timer", true);
  else
    add_item(kStartTimerCommand, L"Start timer", shown_.can_start_timer);
  // Without a mix there are no sounds to play or pause.
  if (shown_.sounds_playing)
    add_item(kPauseSoundsCommand, L"Pause sounds", true);
  else if (!shown_.sounds.empty())
    add_item(kPlaySoundsCommand, L"Play sounds", true);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add_item(kQuitCommand, L"Quit", true);
  return menu;
}

void NotificationIcon::run(UINT command) {
  const auto page = [this](std::string_view action) {
    if (page_action_) page_action_(action);
  };
  switch (command) {
    case kShowWindowCommand:
      show_main();
      break;
    case kHideWindowCommand:
      hide_main();
      break;
    case kStartTimerCommand:
      if (shown_.can_start_timer && !shown_.can_pause_timer) page("startTimer");
      break;
    case kPauseTimerCommand:
      if (shown_.can_pause_timer) page("pauseTimer");
      break;
    case kPlaySoundsCommand:
      if (!shown_.sounds_playing && !shown_.sounds.empty()) page("playSounds");
      break;
    case kPauseSoundsCommand:
      if (shown_.sounds_playing) page("pauseSounds");
      break;
    case kQuitCommand:
      // Quit always ends the program, whatever keeping running says.
      if (main_) DestroyWindow(main_);
      break;
    default:
      break;
  }
}

void NotificationIcon::open_menu(POINT where) {
  HMENU menu = make_menu();
  if (!menu) return;
  // Without the foreground the menu would not close when the user clicks elsewhere; the
  // message after it lets the menu's own loop end (as the shell's documentation asks).
  SetForegroundWindow(window_);
  const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  TrackPopupMenuEx(menu, align | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, where.x, where.y, window_,
                   nullptr);
  PostMessageW(window_, WM_NULL, 0, 0);
  DestroyMenu(menu);
}

LRESULT NotificationIcon::receive(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kNotificationMessage) {
    // Version 4 puts the event in the low word and the anchor point in wparam; before it, the
    // event is all of lparam.
    const UINT event = version4_ ? LOWORD(lparam) : static_cast<UINT>(lparam);
    switch (event) {
      case NIN_SELECT:
      case NIN_KEYSELECT:
        if (version4_) toggle_main();
        break;
      case WM_LBUTTONUP:
        if (!version4_) toggle_main();
        break;
      case WM_CONTEXTMENU:
        if (version4_) open_menu({GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)});
        break;
      case WM_RBUTTONUP:
        if (!version4_) {
          POINT where{};
          GetCursorPos(&where);
          open_menu(where);
        }
        break;
      case NIN_BALLOONUSERCLICK:
        show_main();
        break;
      default:
        break;
    }
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    run(LOWORD(wparam));
    return 0;
  }
  if (message == WM_TIMER && wparam == kTooltipTimer) {
    KillTimer(window_, kTooltipTimer);
    timer_set_ = false;
    apply_tooltip();
    return 0;
  }
  if (taskbar_created_ != 0 && message == taskbar_created_) {
    // Explorer started again with an empty notification area. The icon is removed first in
    // case this one still has it, where adding it again would fail.
    if (added_ || main_) {
      NOTIFYICONDATAW data = base();
      notify_icon_call(NIM_DELETE, &data);
      added_ = false;
      add();
      // Without the icon a hidden window would have no way back.
      if (!added_ && main_ && !IsWindowVisible(main_)) show_main();
    }
    return 0;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

std::shared_ptr<NotificationIcon> notification_icon(const app::HostConfig& config) {
  static std::weak_ptr<NotificationIcon> instance;
  std::shared_ptr<NotificationIcon> icon = instance.lock();
  if (!icon) {
    icon = std::make_shared<NotificationIcon>(config);
    instance = icon;
  }
  return icon;
}

}  // namespace kelvra::platform
