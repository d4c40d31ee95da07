#pragma once
// Reading D-Bus addresses (the form of DBUS_SESSION_BUS_ADDRESS) where the host decides what its
// session bus is.

#include <string>
#include <string_view>

namespace kelvra::app {

// Whether `address` names exactly one bus, the Unix socket at `socket`: a single "unix:" entry
// whose path is that file (its other keys, such as the bus's guid, do not matter). A list of
// addresses, an abstract socket, TCP or another path is not it.
bool address_names_socket(std::string_view address, std::string_view socket);

// Whether `address` says there is no bus: libdbus's "disabled:" transport, the only one in the
// list. A session set up that way has no bus to find, as if the variable were unset.
bool address_disables_bus(std::string_view address);

}  // namespace kelvra::app
