#pragma once
// The application icon at every packaged size, decoded to RGBA at build time. Defined by code
// the build generates from packaging/icons (target kelvra_window_icons).

#include <span>

#include "app/host_config.hpp"

namespace kelvra::app {

// Smallest first; the 256 by 256 image is among them.
std::span<const WindowIcon> embedded_window_icons();

}  // namespace kelvra::app
