#pragma once
// Starting the program when the user logs in: the host's `startAtLogin` (is it on?) and
// `setStartAtLogin` (`enabled`) commands. On Linux an XDG Autostart entry (autostart.cpp); on
// Windows a value of the user's Run key (autostart_windows.cpp).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/host_config.hpp"
#include "channel/outcome.hpp"
#include "text/result.hpp"

namespace kelvra::app {

struct AutostartPlace {
#ifdef _WIN32
  // HKCU\<run_key>\<value> holds the quoted path of the program; Task Manager's choice for it
  // is the value of the same name under HKCU\<approved_key>.
  std::wstring run_key;
  std::wstring approved_key;
  std::wstring value;
#else
  // $XDG_CONFIG_HOME/autostart/<identifier>.desktop; empty when no config folder is known.
  std::filesystem::path entry;
#endif
  // The program the entry starts: the one running now.
  std::filesystem::path executable;
  // Whether that program is installed (installed_program): the entry then starts `kelvra` as
  // the desktop's own entry does, so that it still works after the program moves or updates.
  bool installed = false;
};

// Where this program's entry goes, and the executable it names.
AutostartPlace autostart_place(const HostConfig& config);

#ifdef _WIN32
// The Run value's text: the path in double quotes, so that a folder with a space in its name is
// not read as a program and its arguments. Fails for a path that is not absolute.
text::Result<std::wstring> run_command(const std::filesystem::path& executable);
#else
// Whether `executable` is the installed program: one of `data_dirs` (XDG_DATA_DIRS, folders
// separated by ':') holds the program's desktop entry (applications/<identifier>.desktop) and
// the bin folder beside it (<prefix>/share, <prefix>/bin) holds `executable` as `kelvra`.
bool installed_program(const std::filesystem::path& executable, const std::string& identifier,
                       std::string_view data_dirs);

struct AutostartCommand {
  bool installed = false;  // start `kelvra` from PATH, with TryExec, rather than `executable`
  bool hidden = false;     // start in the panel with no window (--hidden)
};

// The entry's text: a desktop entry that starts `executable`, quoted as the desktop entry rules
// require. Fails for a path that no Exec line can hold (a line break, a control character).
text::Result<std::string> autostart_entry(const HostConfig& config,
                                          const std::filesystem::path& executable,
                                          AutostartCommand command = {});
#endif

// Answers whether the entry exists; on Windows, whether the Run value exists and Task Manager has
// not turned it off.
channel::Outcome start_at_login(const AutostartPlace& place);
// Writes the entry (replacing one there) or removes it, and answers null; a failure says why.
// On Windows, turning it on also clears Task Manager's "disabled", which would otherwise keep it
// off. `hidden` (optional, false when left out) makes the Linux entry start the program in the
// panel.
channel::Outcome set_start_at_login(const channel::Json& message, const HostConfig& config,
                                    const AutostartPlace& place);

}  // namespace kelvra::app
