#pragma once
// Keeps the view on the private origin; opens the user's http(s) links outside.

#include <functional>
#include <string>

#include "app/host_config.hpp"
#include "platform/win32/com.hpp"

namespace kelvra::platform {

// Hands an address to the system's default handler.
using ExternalOpener = std::function<void(const std::string& uri)>;

// ShellExecuteW "open".
void open_with_shell(const std::string& uri);

// Cancels every navigation, of the view or of a frame, to anything but the private origin, and
// every new window. An address that the user asked for and that app::may_open_externally allows
// goes to `open` instead.
HRESULT install_navigation_policy(ICoreWebView2* view, const app::HostConfig& config,
                                  ExternalOpener open);

}  // namespace kelvra::platform
