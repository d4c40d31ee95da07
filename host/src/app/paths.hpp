#pragma once
// Per-user folders of the program, named after its application identifier. Each platform has its
// own source: paths_xdg.cpp (XDG base directories) and paths_windows.cpp (known folders).

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/host_config.hpp"

namespace kelvra::app {

// Where the database lives: $XDG_CONFIG_HOME (or ~/.config) / identifier; on Windows the
// roaming application-data folder (RoamingAppData) / identifier.
std::optional<std::filesystem::path> config_dir(std::string_view identifier = kAppIdentifier);
// Where the web view keeps local storage: $XDG_DATA_HOME (or ~/.local/share) / identifier; on
// Windows the local application-data folder (LocalAppData) / identifier.
std::optional<std::filesystem::path> data_dir(std::string_view identifier = kAppIdentifier);

#ifndef _WIN32
// $XDG_CONFIG_HOME (or ~/.config) itself, where desktop-wide folders such as autostart live.
std::optional<std::filesystem::path> config_home();
#endif

}  // namespace kelvra::app
