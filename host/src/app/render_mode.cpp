/*
 * Judges from device folders, an environment value and a driver name how pages would be rendered.
 * The render-node questions share one directory walk that stops at the first node its callback
 * accepts: one callback takes any node, the other follows the node's driver link. A folder that
 * cannot be read counts as having no nodes.
 */
#include "app/render_mode.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace kelvra::app {

namespace {

// Calls `found` with the name of each render node in `dri_dir` until it returns true.
template <typename Found>
bool any_render_node(const std::filesystem::path& dri_dir, Found found) {
  std::error_code error;
  // With an error code a missing folder does not throw, and a failed step ends the walk.
  for (std::filesystem::directory_iterator it(dri_dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Other device names, such as card0, are skipped.
    if (name.starts_with("renderD") && found(name)) return true;
  }
  return false;
}

}  // namespace

bool has_render_node(const std::filesystem::path& dri_dir) {
  return any_render_node(dri_dir, [](const std::string&) { return true; });
}

bool software_rendering_only(const std::filesystem::path& dri_dir,
                             const char* libgl_always_software) {
  // Any other value, such as "0", settles nothing and leaves the decision to the render nodes.
  if (libgl_always_software) {
    std::string value(libgl_always_software);
    // The lambda takes unsigned char because tolower is undefined for most negative values.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (value == "1" || value == "true" || value == "yes" || value == "y") return true;
  }
  return !has_render_node(dri_dir);
}

bool software_gl_driver(std::string_view driver_name) {
  // swrast runs llvmpipe (or softpipe) behind EGL; kms_swrast is the same on a display device.
  return driver_name == "swrast" || driver_name == "kms_swrast";
}

bool nvidia_render_node(const std::filesystem::path& dri_dir,
                        const std::filesystem::path& sys_drm_dir) {
  return any_render_node(dri_dir, [&](const std::string& name) {
    std::error_code error;
    // The link's last component is the driver's name. A link that cannot be read rejects this node
    // only, and the walk goes on to the next.
    const auto driver =
        std::filesystem::read_symlink(sys_drm_dir / name / "device" / "driver", error);
    return !error && driver.filename() == "nvidia";
  });
}

}  // namespace kelvra::app
