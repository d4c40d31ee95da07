// The program outside its window on Windows: the notification-area icon, which the window hides
// into while the page asks to keep running, the progress on the taskbar button, and the mix on
// the system's media controls.

#include "platform/desktop_presence.hpp"

#include <functional>
#include <utility>

#include "platform/win32/media_keys.hpp"
#include "platform/win32/notification_icon.hpp"
#include "platform/win32/taskbar_progress.hpp"

namespace kelvra::platform {

DesktopPresence desktop_presence(const app::HostConfig& config) {
  auto icon = notification_icon(config);
  // The notification area takes the icon when the window is made; the page asks once it loads.
  std::function<bool()> panel_shown = [icon] { return icon->present(); };
  return {[icon, progress = taskbar_progress(),
           keys = media_keys(config)](const app::DesktopPresence& presence) {
            icon->show(presence);
            progress->show(presence);
            keys->show(presence);
          },
          std::move(panel_shown)};
}

}  // namespace kelvra::platform
