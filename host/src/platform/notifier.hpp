#pragma once
// Desktop notifications of the running application.

#include "app/host_config.hpp"
#include "app/notify.hpp"

namespace kelvra::platform {

// Sends each notification to the freedesktop notification service on the application's session
// bus, replacing the one sent before; clicking it brings the window forward. Without a bus or a
// service nothing is shown and nothing is reported. Main thread only.
app::Notifier desktop_notifier(const app::HostConfig& config);

}  // namespace kelvra::platform
