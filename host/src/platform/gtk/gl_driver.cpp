/*
 * Names the GL driver by opening an EGL display that needs no window system, checking that each
 * extension is listed before relying on it.
 */
#include "platform/gtk/gl_driver.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string_view>

namespace kelvra::platform {
namespace {

// Compares whole space-separated names, where a substring search would also accept a longer name
// that merely starts the same. A null list holds nothing.
bool has_extension(const char* list, std::string_view name) {
  if (!list) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const auto end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

std::optional<std::string> gl_driver_name() {
  if (!has_extension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS),
                     "EGL_MESA_platform_surfaceless"))
    return std::nullopt;
  EGLDisplay display =
      eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;
  std::optional<std::string> name;
  const auto driver_name = reinterpret_cast<PFNEGLGETDISPLAYDRIVERNAMEPROC>(
      eglGetProcAddress("eglGetDisplayDriverName"));
  if (driver_name &&
      has_extension(eglQueryString(display, EGL_EXTENSIONS), "EGL_MESA_query_driver")) {
    // Copied into the string here, because EGL owns the text and the display is terminated next.
    if (const char* text = driver_name(display)) name = text;
  }
  eglTerminate(display);
  return name;
}

}  // namespace kelvra::platform
