// Phase-end notifications as a balloon of the notification area (Shell_NotifyIconW). Windows 10
// and later show it as a toast of the program; a toast of our own would need an AppUserModelID
// on a Start-menu shortcut and the WinRT notification API. The icon appears with the first
// notification and goes with the program.

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/win32/desktop_notifier.hpp"

#include <memory>
#include <string>

#include "platform/notifier.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/window.hpp"

namespace kelvra::platform {
namespace {

constexpr UINT kIconId = 1;

// The notification area talks to a hidden window of its own; a click on the balloon or the icon
// brings the program's window forward, as a second start does.
LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kNotificationMessage) {
    const UINT event = LOWORD(lparam);
    if (event == NIN_BALLOONUSERCLICK || event == WM_LBUTTONUP) {
      const auto* main_class =
          reinterpret_cast<const std::wstring*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (main_class) {
        if (HWND main = FindWindowW(main_class->c_str(), nullptr)) bring_forward(main);
      }
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void copy(wchar_t* field, std::size_t capacity, const std::string& text) {
  const std::wstring wide = to_wide(text);
  wcsncpy_s(field, capacity, wide.c_str(), _TRUNCATE);
}

struct State {
  std::wstring main_class;
  std::wstring tip;
  HWND window = nullptr;
  HICON icon = nullptr;
  bool added = false;

  ~State() {
    if (added) {
      NOTIFYICONDATAW data = base();
      Shell_NotifyIconW(NIM_DELETE, &data);
    }
    if (window) DestroyWindow(window);
    if (icon) DestroyIcon(icon);
  }

  NOTIFYICONDATAW base() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kIconId;
    return data;
  }

  bool ready() {
    if (window) return true;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = receive;
    type.hInstance = instance;
    type.lpszClassName = kNotificationWindowClass;
    RegisterClassExW(&type);
    window = CreateWindowExW(0, kNotificationWindowClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                             instance, nullptr);
    if (!window) return false;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&main_class));
    icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconGroup), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXSMICON),
                                         GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    return true;
  }

  void show(const app::Notification& notification) {
    if (!ready()) return;
    NOTIFYICONDATAW data = base();
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE | NIF_INFO;
    data.uCallbackMessage = kNotificationMessage;
    data.hIcon = icon;
    wcsncpy_s(data.szTip, std::size(data.szTip), tip.c_str(), _TRUNCATE);
    copy(data.szInfoTitle, std::size(data.szInfoTitle), notification.title);
    copy(data.szInfo, std::size(data.szInfo), notification.body);
    data.dwInfoFlags = NIIF_INFO;
    // The same icon each time: a new balloon replaces the one before.
    if (!added) {
      added = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    } else {
      Shell_NotifyIconW(NIM_MODIFY, &data);
    }
  }
};

}  // namespace

app::Notifier desktop_notifier(const app::HostConfig& config) {
  auto state = std::make_shared<State>();
  state->main_class = to_wide(config.identifier);
  state->tip = to_wide(config.product_name);
  return [state](const app::Notification& notification) { state->show(notification); };
}

}  // namespace kelvra::platform
