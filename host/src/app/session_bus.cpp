#include "app/session_bus.hpp"

#include "text/percent.hpp"

namespace kelvra::app {

bool address_names_socket(std::string_view address, std::string_view socket) {
  constexpr std::string_view kUnix = "unix:";
  if (socket.empty() || !address.starts_with(kUnix) || address.find(';') != std::string_view::npos)
    return false;
  std::string_view keys = address.substr(kUnix.size());
  bool found = false;
  while (!keys.empty()) {
    const std::size_t comma = keys.find(',');
    const std::string_view pair = keys.substr(0, comma);
    keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = pair.substr(0, equals);
    // D-Bus escapes values as URLs do.
    const std::string value = text::percent_decode(pair.substr(equals + 1));
    if (key == "path") {
      if (found || value != socket) return false;
      found = true;
    } else if (key == "abstract" || key == "dir" || key == "tmpdir" || key == "runtime") {
      return false;
    }
  }
  return found;
}

bool address_disables_bus(std::string_view address) {
  bool disabled = false;
  while (!address.empty()) {
    const std::size_t semicolon = address.find(';');
    const std::string_view entry = address.substr(0, semicolon);
    address =
        semicolon == std::string_view::npos ? std::string_view() : address.substr(semicolon + 1);
    if (entry.empty()) continue;
    if (!entry.starts_with("disabled:")) return false;
    disabled = true;
  }
  return disabled;
}

}  // namespace kelvra::app
