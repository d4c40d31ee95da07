#pragma once
// The parts of an address that decide its origin, read by the platform's own RFC 3986 parser:
// GLib's on Linux (uri_glib.cpp), the shell's IUri on Windows (uri_windows.cpp).

#include <optional>
#include <string>
#include <string_view>

namespace kelvra::app {

struct UriAuthority {
  std::string scheme;
  std::string host;  // empty when the address has no authority
  bool has_port = false;
  bool has_userinfo = false;
};

// nullopt when `uri` is not an absolute address.
std::optional<UriAuthority> parse_uri_authority(std::string_view uri);

}  // namespace kelvra::app
