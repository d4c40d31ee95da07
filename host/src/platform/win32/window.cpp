#include "platform/win32/window.hpp"

#include <wtsapi32.h>

#include "platform/win32/com.hpp"

namespace kelvra::platform {
namespace {

struct WindowState {
  WindowEvents* events;
  app::WindowSettings settings;
};

WindowState* state_of(HWND window) {
  return reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void notify(const std::function<void()>& event) {
  if (event) event();
}

void notify(const std::function<void(bool)>& event, bool on) {
  if (event) event(on);
}

DWORD style_of(const app::WindowSettings& settings) {
  if (!settings.decorations || settings.fullscreen) return WS_POPUP;
  DWORD style = WS_OVERLAPPEDWINDOW;
  if (!settings.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  return style;
}

DWORD ex_style_of(const app::WindowSettings& settings) {
  DWORD style = 0;
  if (settings.always_on_top) style |= WS_EX_TOPMOST;
  if (settings.skip_taskbar) style |= WS_EX_TOOLWINDOW;
  return style;
}

int scaled(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), 96); }

// The outer size whose client area is `size` logical pixels at `dpi`.
SIZE outer_size(HWND window, app::Size size, UINT dpi) {
  RECT rect{0, 0, scaled(size.width, dpi), scaled(size.height, dpi)};
  AdjustWindowRectExForDpi(&rect, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void limit_size(HWND window, const app::WindowSettings& settings, MINMAXINFO* info) {
  const UINT dpi = GetDpiForWindow(window);
  if (settings.min_size) {
    const SIZE min = outer_size(window, *settings.min_size, dpi);
    info->ptMinTrackSize = {min.cx, min.cy};
  }
  if (settings.max_size) {
    const SIZE max = outer_size(window, *settings.max_size, dpi);
    info->ptMaxTrackSize = {max.cx, max.cy};
  }
}

bool ctrl_q(WPARAM key) {
  return key == 'Q' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 &&
         GetKeyState(VK_MENU) >= 0;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wparam, lparam);
  }
  WindowState* state = state_of(window);
  if (!state) return DefWindowProcW(window, message, wparam, lparam);
  try {
    switch (message) {
      case WM_SIZE:
        notify(state->events->resized);
        return 0;
      case WM_MOVE:
        notify(state->events->moved);
        return 0;
      case WM_SETFOCUS:
        notify(state->events->focused);
        return 0;
      case WM_GETMINMAXINFO:
        limit_size(window, state->settings, reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
      case WM_DPICHANGED: {
        // Windows suggests the rectangle that keeps the logical size on the new monitor.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      case WM_KEYDOWN:
        if (ctrl_q(wparam)) {
          notify(state->events->quit);
          return 0;
        }
        break;
      case kBringForward:
        bring_forward(window);
        return 0;
      case WM_CLOSE:
        if (state->events->closing && state->events->closing()) return 0;
        break;
      case WM_WTSSESSION_CHANGE:
        if (wparam == WTS_SESSION_LOCK || wparam == WTS_SESSION_UNLOCK)
          notify(state->events->locked, wparam == WTS_SESSION_LOCK);
        return 0;
      case WM_POWERBROADCAST:
        if (wparam == PBT_APMSUSPEND) notify(state->events->asleep, true);
        if (wparam == PBT_APMRESUMESUSPEND || wparam == PBT_APMRESUMEAUTOMATIC)
          notify(state->events->asleep, false);
        return TRUE;
      case WM_TIMER:
        if (wparam != kIdleTimerId) break;
        notify(state->events->idle_tick);
        return 0;
      case WM_DESTROY:
        WTSUnRegisterSessionNotification(window);
        // While the window and the view's child windows still exist.
        notify(state->events->destroyed);
        return 0;
      case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete state;
        return 0;
      default:
        if (message >= 0xC000 && message <= 0xFFFF && state->events->registered)
          state->events->registered(message);
        break;
    }
  } catch (...) {
    // Nothing unwinds into the window manager.
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HICON load_icon(HINSTANCE instance, int metric_x, int metric_y) {
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconGroup), IMAGE_ICON,
                                       GetSystemMetrics(metric_x), GetSystemMetrics(metric_y),
                                       LR_DEFAULTCOLOR));
}

}  // namespace

HWND make_window(const std::wstring& class_name, const app::WindowSettings& settings,
                 WindowEvents* events) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = window_procedure;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  type.lpszClassName = class_name.c_str();
  type.hIcon = load_icon(instance, SM_CXICON, SM_CYICON);
  type.hIconSm = load_icon(instance, SM_CXSMICON, SM_CYSMICON);
  // A second registration of the same class (a test opening a second window) fails harmlessly.
  RegisterClassExW(&type);

  auto* state = new WindowState{events, settings};
  const std::wstring title = to_wide(settings.title);
  HWND window = CreateWindowExW(ex_style_of(settings), class_name.c_str(), title.c_str(),
                                style_of(settings), CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, instance, state);
  if (!window) {
    delete state;
    return nullptr;
  }
  // Lock and unlock of this session come as WM_WTSSESSION_CHANGE. Without the session service
  // they do not come, and the idle time still counts.
  WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION);
  // The window's own icons too, which the task bar and Alt+Tab ask the window for.
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(type.hIcon));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(type.hIconSm));
  // Sized once the window exists, for the DPI of the monitor it is placed on.
  const SIZE size = outer_size(window, settings.inner_size, GetDpiForWindow(window));
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  int x = 0;
  int y = 0;
  if (settings.centered) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    x = monitor.rcWork.left + (monitor.rcWork.right - monitor.rcWork.left - size.cx) / 2;
    y = monitor.rcWork.top + (monitor.rcWork.bottom - monitor.rcWork.top - size.cy) / 2;
  } else {
    flags |= SWP_NOMOVE;
  }
  SetWindowPos(window, nullptr, x, y, size.cx, size.cy, flags);
  return window;
}

void show_window(HWND window, const app::WindowSettings& settings) {
  if (!settings.visible) return;
  if (settings.fullscreen) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER);
  }
  const int mode = settings.maximized ? SW_SHOWMAXIMIZED
                   : settings.focused ? SW_SHOWNORMAL
                                      : SW_SHOWNOACTIVATE;
  ShowWindow(window, mode);
  UpdateWindow(window);
  if (settings.focused) SetForegroundWindow(window);
}

void bring_forward(HWND window) {
  // A window hidden into the notification area comes back too.
  if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOW);
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace kelvra::platform
