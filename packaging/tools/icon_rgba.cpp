// Build step: decodes a PNG into bare 8-bit RGBA rows, top to bottom, so the executable carries
// its window icon ready to use and decodes nothing at start.
// Usage: kelvra_icon_rgba <in.png> <width> <height> <out.rgba>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <in.png> <width> <height> <out.rgba>\n", argv[0]);
    return 2;
  }
  const int want_width = std::atoi(argv[2]);
  const int want_height = std::atoi(argv[3]);
  GError* error = nullptr;
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(argv[1], &error);
  if (!loaded) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error->message);
    g_error_free(error);
    return 1;
  }
  // An opaque PNG decodes to RGB; the icon is always RGBA.
  GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  // A wrong-sized picture would be drawn at the size the table claims: refuse it here.
  if (width != want_width || height != want_height || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    std::fprintf(stderr, "%s: %dx%d, expected %dx%d with 8-bit samples\n", argv[1], width, height,
                 want_width, want_height);
    g_object_unref(pixbuf);
    return 1;
  }
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<char> rgba;
  rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    rgba.insert(rgba.end(), row, row + static_cast<std::ptrdiff_t>(width) * 4);
  }
  g_object_unref(pixbuf);

  const std::string out = argv[4];
  const std::string partial = out + ".part";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(rgba.data(), static_cast<std::streamsize>(rgba.size()));
    if (!file) {
      std::fprintf(stderr, "%s: cannot write\n", partial.c_str());
      return 1;
    }
  }
  if (std::rename(partial.c_str(), out.c_str()) != 0) {
    std::perror(out.c_str());
    return 1;
  }
  return 0;
}
