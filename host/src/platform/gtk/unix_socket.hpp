#pragma once
// The address of a Unix socket in the file system, for bind and connect.

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <optional>
#include <string_view>

namespace kelvra::platform {

// The address of the socket at `path`; nullopt for an empty path or one too long to fit.
inline std::optional<sockaddr_un> unix_socket_address(std::string_view path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

}  // namespace kelvra::platform
