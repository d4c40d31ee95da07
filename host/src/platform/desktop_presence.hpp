#pragma once
// The program on the desktop outside its window: the panel indicator and the media controls.

#include <functional>

#include "app/desktop_presence.hpp"
#include "app/host_config.hpp"

namespace kelvra::platform {

struct DesktopPresence {
  // Shows each presence the page sends in the desktop's panel and media controls, and lets a
  // closed window hide into the panel while the presence asks to keep running and a panel shows
  // the program. Without a panel or a session bus nothing shows and closing ends the program.
  app::PresenceSink show;
  // Whether a panel shows the program's item now. The page hears "panelChanged" each time
  // this changes.
  std::function<bool()> panel_shown;
};

// Main thread only.
DesktopPresence desktop_presence(const app::HostConfig& config);

}  // namespace kelvra::platform
