#include "app/render_mode.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace kelvra::app {

bool has_render_node(const std::filesystem::path& dri_dir) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri_dir, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

bool software_rendering_only(const std::filesystem::path& dri_dir,
                             const char* libgl_always_software) {
  if (libgl_always_software) {
    std::string value(libgl_always_software);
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

}  // namespace kelvra::app
