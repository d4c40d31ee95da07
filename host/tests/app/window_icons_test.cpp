/*
 * Compares the window icons built into the program with the packaged PNG files, which are decoded
 * by gdk-pixbuf while the test runs. KELVRA_ICONS_DIR must therefore still exist at that time.
 * Both sides are brought to the same layout, four bytes per pixel with no gaps between rows, and
 * compared byte by byte.
 */
#include "app/window_icons.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvra::app {
namespace {

// The packaged PNG decoded now, as rows of RGBA without padding.
std::vector<std::uint8_t> decode_png(int size) {
  // Size 16 gives "16x16.png".
  const std::string path = std::string(KELVRA_ICONS_DIR) + "/" + std::to_string(size) + "x" +
                           std::to_string(size) + ".png";
  GError* error = nullptr;
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (!loaded) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return {};
  }
  // Returns a new pixbuf that has an alpha channel in any case, so four bytes per pixel holds
  // below. FALSE means that no colour is turned transparent.
  GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  std::vector<std::uint8_t> out;
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < size; ++y) {
    // Rows can be padded, so each starts at a multiple of the rowstride, and only its size * 4
    // pixel bytes are copied.
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(pixbuf);
    out.insert(out.end(), row, row + size * 4);
  }
  g_object_unref(pixbuf);
  return out;
}

TEST(WindowIcons, EverySizeFromSixteenTo256IsEmbeddedInOrder) {
  std::vector<int> sizes;
  for (const WindowIcon& icon : embedded_window_icons()) {
    EXPECT_EQ(icon.width, icon.height);
    sizes.push_back(icon.width);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST(WindowIcons, PixelsAreThePackagedPngsAsRgbaRows) {
  for (const WindowIcon& icon : embedded_window_icons()) {
    SCOPED_TRACE(icon.width);
    ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(icon.width) * icon.height * 4);
    const std::vector<std::uint8_t> expected = decode_png(icon.width);
    EXPECT_TRUE(std::equal(icon.rgba.begin(), icon.rgba.end(), expected.begin(), expected.end()));
    // The round icon leaves its corners clear and fills its centre: alpha is the fourth byte.
    EXPECT_EQ(icon.rgba[3], 0);
    // For the 16 pixel icon this is (8 * 16 + 8) * 4 = 544, so the alpha byte is at 547.
    const std::size_t centre =
        (static_cast<std::size_t>(icon.height / 2) * icon.width + icon.width / 2) * 4;
    EXPECT_EQ(icon.rgba[centre + 3], 255);
  }
}

}  // namespace
}  // namespace kelvra::app
