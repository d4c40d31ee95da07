#include "app/text_scale.hpp"

#include <gtest/gtest.h>

namespace kelvra::app {
namespace {

TEST(TextScale, FollowsTheFontResolutionWithinSaneBounds) {
  struct Case {
    int xft_dpi;
    double zoom;
  };
  const Case cases[] = {
      {-1, 1.0},            // GTK's "not set"
      {0, 1.0},             //
      {98304, 1.0},         // 96 dpi: 100 %
      {122880, 1.25},       // GNOME's "large text"
      {147456, 1.5},        //
      {73728, 0.75},        //
      {1024, 0.5},          // 1 dpi: kept at the lower bound
      {96 * 1024 * 10, 3},  // kept at the upper bound
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(text_zoom_for_xft_dpi(c.xft_dpi), c.zoom) << c.xft_dpi;
  }
}

}  // namespace
}  // namespace kelvra::app
