#include "app/autostart.hpp"

#include <cstdlib>
#include <system_error>

#include "app/file_io.hpp"
#include "app/paths.hpp"
#include "channel/args.hpp"

namespace kelvra::app {
namespace {

// The Exec key's reserved characters: an argument holding one is written in double quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// One argument of an Exec line, quoted when it must be; then escaped as a desktop entry string,
// where a backslash is itself written twice, and with '%' doubled, as field codes would take it.
std::string exec_argument(const std::string& argument) {
  std::string quoted;
  const bool needs_quotes = argument.find_first_of(kReserved) != std::string::npos;
  if (needs_quotes) quoted += '"';
  for (const char c : argument) {
    if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
  }
  if (needs_quotes) quoted += '"';
  std::string escaped;
  for (const char c : quoted) {
    if (c == '\\') escaped += '\\';
    if (c == '%') escaped += '%';
    escaped += c;
  }
  return escaped;
}

}  // namespace

constexpr const char* kProgramName = "kelvra";

AutostartPlace autostart_place(const HostConfig& config) {
  AutostartPlace place;
  if (const auto config_home = app::config_home())
    place.entry = *config_home / "autostart" / (config.identifier + ".desktop");
  std::error_code error;
  place.executable = std::filesystem::read_symlink("/proc/self/exe", error);
  const char* data_dirs = std::getenv("XDG_DATA_DIRS");
  place.installed =
      installed_program(place.executable, config.identifier,
                        data_dirs && *data_dirs ? data_dirs : "/usr/local/share/:/usr/share/");
  return place;
}

bool installed_program(const std::filesystem::path& executable, const std::string& identifier,
                       std::string_view data_dirs) {
  if (executable.empty()) return false;
  while (!data_dirs.empty()) {
    const std::size_t colon = data_dirs.find(':');
    const std::filesystem::path dir(data_dirs.substr(0, colon));
    data_dirs = colon == std::string_view::npos ? std::string_view() : data_dirs.substr(colon + 1);
    if (!dir.is_absolute()) continue;
    std::error_code error;
    if (!std::filesystem::is_regular_file(dir / "applications" / (identifier + ".desktop"), error))
      continue;
    // <prefix>/share/ → <prefix>: the trailing separator makes the last name empty first.
    const auto prefix = (dir / "").lexically_normal().parent_path().parent_path();
    if (std::filesystem::equivalent(prefix / "bin" / kProgramName, executable, error)) return true;
  }
  return false;
}

text::Result<std::string> autostart_entry(const HostConfig& config,
                                          const std::filesystem::path& executable,
                                          AutostartCommand command) {
  const std::string hidden = command.hidden ? " --hidden" : "";
  if (command.installed) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           config.product_name + "\nTryExec=" + kProgramName + "\nExec=" + kProgramName + hidden +
           "\nIcon=" + config.identifier +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
  }
  const std::string path = executable.string();
  if (path.empty() || !executable.is_absolute())
    return text::Error{"the program's path is not known"};
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return text::Error{"the program's path holds a control character"};
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         config.product_name +
         "\n"
         "Exec=" +
         exec_argument(path) + hidden +
         "\n"
         "Icon=" +
         config.identifier +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

channel::Outcome start_at_login(const AutostartPlace& place) {
  std::error_code error;
  return channel::Outcome::success(!place.entry.empty() &&
                                   std::filesystem::is_regular_file(place.entry, error));
}

channel::Outcome set_start_at_login(const channel::Json& message, const HostConfig& config,
                                    const AutostartPlace& place) {
  const auto enabled = channel::Args(message, "setStartAtLogin").boolean("enabled");
  if (!enabled) return channel::Outcome::failure(enabled.error());
  if (place.entry.empty())
    return channel::Outcome::failure(
        "no config folder: neither XDG_CONFIG_HOME nor a home folder is known");
  std::error_code error;
  if (!enabled.value()) {
    if (!std::filesystem::remove(place.entry, error) && error)
      return channel::Outcome::failure("cannot remove " + place.entry.string() + ": " +
                                       error.message());
    return channel::Outcome::success(nullptr);
  }
  AutostartCommand command{.installed = place.installed};
  if (message.contains("hidden")) {
    const auto hidden = channel::Args(message, "setStartAtLogin").boolean("hidden");
    if (!hidden) return channel::Outcome::failure(hidden.error());
    command.hidden = hidden.value();
  }
  auto entry = autostart_entry(config, place.executable, command);
  if (!entry) return channel::Outcome::failure(entry.error());
  std::filesystem::create_directories(place.entry.parent_path(), error);
  if (error)
    return channel::Outcome::failure("cannot create " + place.entry.parent_path().string() + ": " +
                                     error.message());
  if (auto written = write_file_atomically(place.entry, entry.value()); !written)
    return channel::Outcome::failure(written.error());
  return channel::Outcome::success(nullptr);
}

}  // namespace kelvra::app
