#pragma once
// The program's one top-level window.

#include <gtk/gtk.h>

#include "app/host_config.hpp"

namespace kelvra::platform {

// A window laid out by `settings`; the caller adds the content and shows it.
GtkWidget* make_window(const app::WindowSettings& settings);

// Sets the window's icon from 8-bit RGBA pixels; ignores an image whose size does not match.
void set_window_icon(GtkWindow* window, const app::WindowIcon& icon);

// Files dropped on `view` are taken by the window and never reach the page.
void keep_file_drops_from_page(GtkWidget* view);

}  // namespace kelvra::platform
