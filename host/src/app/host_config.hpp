#pragma once
// The host's fixed configuration: every value is decided at build time. Only what the host reads
// is here; the page's own files are packed into the executable by the build.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvra::app {

// Reverse-domain identifier; names both per-user folders.
inline constexpr const char* kAppIdentifier = "app.kelvra.Kelvra";

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  std::string to_string() const;
};

// Parses "MAJOR.MINOR.PATCH" (plain numbers, no leading zeros); nullopt otherwise.
std::optional<SemanticVersion> parse_semantic_version(const std::string& text);

struct Size {
  int width = 0;
  int height = 0;
};

// An 8-bit RGBA image, rows top to bottom.
struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  int width = 0;
  int height = 0;

  // Whether `rgba` holds exactly width × height pixels of 4 bytes.
  bool whole() const {
    return width > 0 && height > 0 &&
           rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }
};

struct WindowSettings {
  std::string url = "/";
  std::string title = "Kelvra";
  Size inner_size{800, 600};  // logical pixels
  std::optional<Size> min_size;
  std::optional<Size> max_size;
  bool centered = false;
  bool resizable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focused = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool file_drop_enabled = true;
  // No explicit theme and no user agent: the system's and the web view's own apply.
};

struct HostConfig {
  std::string product_name = "Kelvra";
  SemanticVersion version;  // the project's own, set by make_host_config
  std::string identifier = kAppIdentifier;
  std::vector<WindowSettings> windows{WindowSettings{}};
  // The only URLs the host hands to the system's default handler.
  std::string open_url_scope = "^https?://";
  // The application icon at each size the window system may ask for (the 256 by 256 one among
  // them); none leaves the window with the system's default icon.
  std::vector<WindowIcon> window_icons;
  // Private scheme and its one host; the page's origin is scheme + "://" + host.
  std::string scheme = "kelvra";
  std::string scheme_host = "localhost";
  // Where the machine's DRM render nodes are; none there means software rendering only.
  std::string render_node_dir = "/dev/dri";
  // Whether a render node's GL driver is asked whether it renders on the CPU after all; off, a
  // render node always means WebKit's own rendering choice.
  bool check_gl_driver = true;
  // The EGL vendor library that has no GL at all, given to this process and its web processes
  // where every page is drawn on the CPU, so that neither maps a software rasteriser it never
  // draws with; found beside the program or among its helpers. Empty: the machine's own GL is
  // loaded as usual.
  std::string null_gl_driver = "libEGL_kelvra_null.so";

  std::string origin() const { return scheme + "://" + scheme_host; }
};

HostConfig make_host_config();

// The program's one option, after the program's own name in `args`: `--hidden` starts it in the
// desktop's panel with no window (the window shows when no panel takes the item). Anything else
// is left alone, as before.
void apply_arguments(HostConfig& config, std::span<char* const> args);

}  // namespace kelvra::app
