#include "app/session_bus.hpp"

#include "text/percent.hpp"

namespace kelvra::app {
namespace {

// The text of `rest` up to the first `separator`, which is taken off `rest` with it.
std::string_view take_item(std::string_view& rest, char separator) {
  const std::size_t at = rest.find(separator);
  const std::string_view item = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
  return item;
}

}  // namespace

bool address_names_socket(std::string_view address, std::string_view socket) {
  constexpr std::string_view kUnix = "unix:";
  if (socket.empty() || !address.starts_with(kUnix) || address.find(';') != std::string_view::npos)
    return false;
  std::string_view keys = address.substr(kUnix.size());
  bool found = false;
  while (!keys.empty()) {
    const std::string_view pair = take_item(keys, ',');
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
    const std::string_view entry = take_item(address, ';');
    if (entry.empty()) continue;
    if (!entry.starts_with("disabled:")) return false;
    disabled = true;
  }
  return disabled;
}

}  // namespace kelvra::app
