#pragma once
// Starting the program when the user logs in, through an XDG Autostart entry: the host's
// `startAtLogin` (is it on?) and `setStartAtLogin` (`enabled`) commands.

#include <filesystem>
#include <optional>
#include <string>

#include "app/host_config.hpp"
#include "channel/outcome.hpp"
#include "text/result.hpp"

namespace kelvra::app {

struct AutostartPlace {
  // $XDG_CONFIG_HOME/autostart/<identifier>.desktop; empty when no config folder is known.
  std::filesystem::path entry;
  // The program the entry starts: the one running now.
  std::filesystem::path executable;
};

// Where this program's entry goes, and the executable it names.
AutostartPlace autostart_place(const HostConfig& config);

// The entry's text: a desktop entry that starts `executable`, quoted as the desktop entry rules
// require. Fails for a path that no Exec line can hold (a line break, a control character).
text::Result<std::string> autostart_entry(const HostConfig& config,
                                          const std::filesystem::path& executable);

// Answers whether the entry exists.
channel::Outcome start_at_login(const AutostartPlace& place);
// Writes the entry (replacing one there) or removes it, and answers null; a failure says why.
channel::Outcome set_start_at_login(const channel::Json& message, const HostConfig& config,
                                    const AutostartPlace& place);

}  // namespace kelvra::app
