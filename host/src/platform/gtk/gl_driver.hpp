#pragma once
// The GL driver that the web view would composite with, as Mesa's EGL names it.

#include <optional>
#include <string>

namespace kelvra::platform {

// The driver's name for a display without a window ("iris", "radeonsi", "swrast", …): Mesa's
// surfaceless platform opens the first render node with a working driver, or the software
// rasteriser where none works, as it does for the web view's display. nullopt where EGL cannot
// say (no EGL, another vendor's EGL, no driver at all). Loads the driver into this process.
std::optional<std::string> gl_driver_name();

}  // namespace kelvra::platform
