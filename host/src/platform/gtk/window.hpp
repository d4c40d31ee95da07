#pragma once
// The program's one top-level window.

#include <gtk/gtk.h>

#include <span>

#include "app/host_config.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace kelvra::platform {

// A window laid out by `settings`; the caller adds the content and shows it.
GtkWidget* make_window(const app::WindowSettings& settings);

// `icon` (whole, 8-bit RGBA) as a pixbuf that reads its pixels in place.
GObjectPtr<GdkPixbuf> icon_pixbuf(const app::WindowIcon& icon);

// Gives the window its icon at every size in `icons` (8-bit RGBA), so the window system picks a
// drawn size rather than scaling one; images whose byte count does not match their size are
// left out.
void set_window_icons(GtkWindow* window, std::span<const app::WindowIcon> icons);

// Files dropped on `view` are taken by the window and never reach the page.
void keep_file_drops_from_page(GtkWidget* view);

}  // namespace kelvra::platform
