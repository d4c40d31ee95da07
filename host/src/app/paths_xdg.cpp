#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/paths.hpp"

namespace kelvra::app {
namespace {

std::optional<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no limit to report, hence the fixed size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry also gives 0 but leaves `found` null, so both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    // pw_dir points into `buffer`, so the path has to be copied out before returning.
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

// The XDG base directory rules: an unset, empty or relative value means the default.
std::optional<std::filesystem::path> xdg_base(const char* variable,
                                              const char* fallback_under_home) {
  if (const char* value = std::getenv(variable); value && *value) {
    std::filesystem::path path(value);
    if (path.is_absolute()) return path;
  }
  // Home is looked up only now, so an absolute XDG value works even where no home can be found.
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / fallback_under_home;
}

}  // namespace

std::optional<std::filesystem::path> config_home() {
  return xdg_base("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> config_dir(std::string_view identifier) {
  auto base = config_home();
  if (!base) return std::nullopt;
  return *base / identifier;
}

std::optional<std::filesystem::path> data_dir(std::string_view identifier) {
  auto base = xdg_base("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return *base / identifier;
}

}  // namespace kelvra::app
