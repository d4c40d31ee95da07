#pragma once
// Keeps every frame of the web view on the private origin.

#include <webkit2/webkit2.h>

#include "app/host_config.hpp"

namespace kelvra::platform {

// Refuses navigations and new windows to any other address; an http(s) link the user follows
// opens in the system's browser instead. `config` must outlive the view.
void install_navigation_policy(WebKitWebView* view, const app::HostConfig& config);

}  // namespace kelvra::platform
