#pragma once
// Reading D-Bus addresses (the form of DBUS_SESSION_BUS_ADDRESS) where the host decides what its
// session bus is.

#include <optional>
#include <string>
#include <string_view>

namespace kelvra::app {

// The file of the one bus `address` names when that is a Unix socket in the file system: a single
// "unix:" entry with a path (its other keys, such as the bus's guid, do not matter). nullopt for
// a list of addresses, an abstract socket, TCP or anything else.
std::optional<std::string> socket_path(std::string_view address);

// Whether `address` names exactly one bus, the Unix socket at `socket` (see socket_path).
bool address_names_socket(std::string_view address, std::string_view socket);

// Whether `value` can stand in a D-Bus address as it is: it holds only the bytes D-Bus leaves
// unescaped (letters, digits and "-_/.\\*"; libdbus refuses any other bare byte).
bool is_bare_address_value(std::string_view value);

// The bus's guid that a single-entry `address` gives (its "guid" key), when it gives one.
std::optional<std::string> address_guid(std::string_view address);

// The guid in a server's answer to a client's AUTH command ("OK <guid>\r\n"), if it took it.
std::optional<std::string> auth_ok_guid(std::string_view line);

// Whether `address` says there is no bus: libdbus's "disabled:" transport, the only one in the
// list. A session set up that way has no bus to find, as if the variable were unset.
bool address_disables_bus(std::string_view address);

}  // namespace kelvra::app
