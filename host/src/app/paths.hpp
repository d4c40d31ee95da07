#pragma once
// Per-user folders of the program, named after its application identifier.

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/host_config.hpp"

namespace kelvra::app {

// $XDG_CONFIG_HOME (or ~/.config) / identifier: where the database lives.
std::optional<std::filesystem::path> config_dir(std::string_view identifier = kAppIdentifier);
// $XDG_DATA_HOME (or ~/.local/share) / identifier: where the web view keeps local storage.
std::optional<std::filesystem::path> data_dir(std::string_view identifier = kAppIdentifier);

}  // namespace kelvra::app
