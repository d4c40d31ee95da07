// Phase-end notifications as a balloon of the program's notification-area icon. Windows 10 and
// later show it as a toast of the program; a toast of our own would need an AppUserModelID on a
// Start-menu shortcut and the WinRT notification API.

#include "platform/notifier.hpp"
#include "platform/win32/notification_icon.hpp"

namespace kelvra::platform {

app::Notifier desktop_notifier(const app::HostConfig& config) {
  return [icon = notification_icon(config)](const app::Notification& notification) {
    icon->notify(notification);
  };
}

}  // namespace kelvra::platform
