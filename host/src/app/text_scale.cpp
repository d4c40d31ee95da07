#include "app/text_scale.hpp"

#include <algorithm>

namespace kelvra::app {

namespace {
constexpr double kDefaultDpi = 96.0;
constexpr double kDpiUnit = 1024.0;
// GNOME's own scaling choices run from 0.5 to 3; beyond them the value is a mistake, not a wish.
constexpr double kMinZoom = 0.5;
constexpr double kMaxZoom = 3.0;
}  // namespace

double text_zoom_for_xft_dpi(int xft_dpi) {
  if (xft_dpi <= 0) return 1.0;
  return std::clamp(xft_dpi / kDpiUnit / kDefaultDpi, kMinZoom, kMaxZoom);
}

}  // namespace kelvra::app
