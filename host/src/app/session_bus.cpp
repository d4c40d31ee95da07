#include "app/session_bus.hpp"

#include <utility>
#include <vector>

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

// The keys and decoded values of the one "unix:" entry of `address`; nullopt for a list of
// addresses, another transport or a malformed entry.
std::optional<std::vector<std::pair<std::string_view, std::string>>> unix_entry(
    std::string_view address) {
  constexpr std::string_view kUnix = "unix:";
  if (!address.starts_with(kUnix) || address.find(';') != std::string_view::npos)
    return std::nullopt;
  std::string_view keys = address.substr(kUnix.size());
  std::vector<std::pair<std::string_view, std::string>> pairs;
  while (!keys.empty()) {
    const std::string_view pair = take_item(keys, ',');
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    // D-Bus escapes values as URLs do.
    pairs.emplace_back(pair.substr(0, equals), text::percent_decode(pair.substr(equals + 1)));
  }
  return pairs;
}

bool is_guid(std::string_view text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> socket_path(std::string_view address) {
  const auto entry = unix_entry(address);
  if (!entry) return std::nullopt;
  std::optional<std::string> path;
  for (const auto& [key, value] : *entry) {
    if (key == "path") {
      if (path || value.empty()) return std::nullopt;
      path = value;
    } else if (key == "abstract" || key == "dir" || key == "tmpdir" || key == "runtime") {
      return std::nullopt;
    }
  }
  return path;
}

std::optional<std::string> address_guid(std::string_view address) {
  const auto entry = unix_entry(address);
  if (!entry) return std::nullopt;
  for (const auto& [key, value] : *entry) {
    if (key == "guid" && is_guid(value)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> auth_ok_guid(std::string_view line) {
  constexpr std::string_view kOk = "OK ";
  if (!line.starts_with(kOk) || !line.ends_with("\r\n")) return std::nullopt;
  const std::string_view guid = line.substr(kOk.size(), line.size() - kOk.size() - 2);
  if (!is_guid(guid)) return std::nullopt;
  return std::string(guid);
}

bool address_names_socket(std::string_view address, std::string_view socket) {
  const auto path = socket_path(address);
  return path && *path == socket;
}

bool is_bare_address_value(std::string_view value) {
  return value.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_/.\\*") ==
         std::string_view::npos;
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
