#pragma once
// What prepare_process decided about the process's environment, for the code that acts on it
// later: WebKit's sandbox and the programs this process starts.

#include <string>

namespace kelvra::platform {

// The session bus as the user's session gave it to this process, whether it came as
// DBUS_SESSION_BUS_ADDRESS or as the socket in $XDG_RUNTIME_DIR; empty when there is none.
// Programs this process starts get it as their DBUS_SESSION_BUS_ADDRESS.
const std::string& session_bus_address();

// Whether WebKit's web processes run in its bubblewrap sandbox (bwrap ran here).
bool web_sandbox_enabled();

}  // namespace kelvra::platform
