#include "app/autostart.hpp"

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

AutostartPlace autostart_place(const HostConfig& config) {
  AutostartPlace place;
  if (const auto config_home = app::config_home())
    place.entry = *config_home / "autostart" / (config.identifier + ".desktop");
  std::error_code error;
  place.executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return place;
}

text::Result<std::string> autostart_entry(const HostConfig& config,
                                          const std::filesystem::path& executable) {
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
         exec_argument(path) +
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
  auto entry = autostart_entry(config, place.executable);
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
