// The program outside its window on Windows: the notification-area icon, which the window hides
// into while the page asks to keep running, and the progress on the taskbar button.

#include "platform/desktop_presence.hpp"

#include "platform/win32/notification_icon.hpp"
#include "platform/win32/taskbar_progress.hpp"

namespace kelvra::platform {

app::PresenceSink desktop_presence(const app::HostConfig& config) {
  return [icon = notification_icon(config),
          progress = taskbar_progress()](const app::DesktopPresence& presence) {
    icon->show(presence);
    progress->show(presence);
  };
}

}  // namespace kelvra::platform
