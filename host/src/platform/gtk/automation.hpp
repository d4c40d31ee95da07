#pragma once
// Lets a WebDriver session drive the main view; only when KELVRA_AUTOMATION=1.

#include <webkit2/webkit2.h>

#include "app/host_config.hpp"

namespace kelvra::platform {

bool automation_requested();

// Allows automation on `context` and answers every session's request for a view with `view`.
// `config` and `view` must outlive the context.
void enable_automation(WebKitWebContext* context, WebKitWebView* view,
                       const app::HostConfig& config);

}  // namespace kelvra::platform
