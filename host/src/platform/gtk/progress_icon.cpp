#include "platform/gtk/progress_icon.hpp"

#include <cairo.h>

#include <cmath>
#include <memory>

#include "app/desktop_presence.hpp"
#include "platform/gtk/window.hpp"

namespace kelvra::platform {
namespace {

constexpr int kSize = 64;
constexpr double kRingWidth = 7;

using CairoSurface = GPtr<cairo_surface_t, cairo_surface_destroy>;
using Cairo = GPtr<cairo_t, cairo_destroy>;

}  // namespace

ProgressIcon::ProgressIcon(const app::HostConfig& config, std::string theme_dir)
    : identifier_(config.identifier), theme_dir_(std::move(theme_dir)) {
  const app::WindowIcon* best = nullptr;
  for (const app::WindowIcon& candidate : config.window_icons) {
    if (candidate.whole() && candidate.width <= 256 && (!best || candidate.width > best->width))
      best = &candidate;
  }
  if (best) {
    const GObjectPtr<GdkPixbuf> full = icon_pixbuf(*best);
    base_.reset(gdk_pixbuf_scale_simple(full.get(), kSize, kSize, GDK_INTERP_BILINEAR));
  }
}

std::string ProgressIcon::write(int step) {
  GCharPtr apps(g_build_filename(theme_dir_.c_str(), "hicolor", "64x64", "apps", nullptr));
  if (g_mkdir_with_parents(apps.get(), 0700) != 0) return {};
  second_ = !second_;
  const std::string name = identifier_ + (second_ ? "-progress-b" : "-progress-a");
  GCharPtr file(g_build_filename(apps.get(), (name + ".png").c_str(), nullptr));

  const CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize));
  const Cairo cr(cairo_create(surface.get()));
  // The icon, a little smaller, inside the ring.
  if (base_) {
    const double inset = kRingWidth + 2;
    const double scale = (kSize - 2 * inset) / kSize;
    cairo_save(cr.get());
    cairo_translate(cr.get(), inset, inset);
    cairo_scale(cr.get(), scale, scale);
    gdk_cairo_set_source_pixbuf(cr.get(), base_.get(), 0, 0);
    cairo_paint(cr.get());
    cairo_restore(cr.get());
  }
  // The ring as the page's timer draws it: a dark trail, the passed part in the accent colour
  // (#75c987), from the top, clockwise, with round ends.
  const double centre = kSize / 2.0;
  const double radius = centre - kRingWidth / 2;
  cairo_set_line_width(cr.get(), kRingWidth);
  cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
  cairo_set_source_rgba(cr.get(), 0, 0, 0, 0.4);
  cairo_arc(cr.get(), centre, centre, radius, 0, 2 * M_PI);
  cairo_stroke(cr.get());
  if (step > 0) {
    cairo_set_source_rgb(cr.get(), 0x75 / 255.0, 0xc9 / 255.0, 0x87 / 255.0);
    cairo_arc(cr.get(), centre, centre, radius, -M_PI / 2,
              -M_PI / 2 + 2 * M_PI * step / app::kProgressSteps);
    cairo_stroke(cr.get());
  }
  if (cairo_surface_write_to_png(surface.get(), file.get()) != CAIRO_STATUS_SUCCESS) return {};
  return name;
}

}  // namespace kelvra::platform
