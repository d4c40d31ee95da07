#pragma once
// The notification area's side of desktop_notifier (platform/notifier.hpp) on Windows.

#include <windows.h>

namespace kelvra::platform {

// The hidden window that owns the notification-area icon, and the message the notification
// area sends it about clicks on the icon and its balloon.
inline constexpr const wchar_t* kNotificationWindowClass = L"app.kelvra.Kelvra.Notifications";
inline constexpr UINT kNotificationMessage = WM_APP + 3;

}  // namespace kelvra::platform
