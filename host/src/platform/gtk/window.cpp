#include "platform/gtk/window.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <vector>

#include "platform/gtk/gobject_ptr.hpp"

namespace kelvra::platform {
namespace {

bool carries_files(GdkDragContext* context) {
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    // gdk_atom_name returns a new string on every pass, which the pointer frees.
    const GCharPtr name(gdk_atom_name(GDK_POINTER_TO_ATOM(target->data)));
    if (g_strcmp0(name.get(), "text/uri-list") == 0) return true;
  }
  return false;
}

// Connected before WebKit's own handlers run (they are class handlers, run last), so claiming
// the event here keeps it from the page.
gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!carries_files(context)) return FALSE;
  // Returning TRUE without a status would leave the drag source unanswered for this motion.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!carries_files(context)) return FALSE;
  // Ends the drag without fetching its data: the first FALSE reports no successful drop, the
  // second tells the source not to delete anything.
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

}  // namespace

GtkWidget* make_window(const app::WindowSettings& settings) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, settings.inner_size.width, settings.inner_size.height);
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_keep_above(window, settings.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
  if (settings.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (settings.min_size || settings.max_size) {
    GdkGeometry geometry{};
    // The flags tell GTK which fields count. With only a minimum set, the maximum stays 0 by 0 but
    // is ignored, as its flag is missing.
    int hints = 0;
    if (settings.min_size) {
      geometry.min_width = settings.min_size->width;
      geometry.min_height = settings.min_size->height;
      hints |= GDK_HINT_MIN_SIZE;
    }
    if (settings.max_size) {
      geometry.max_width = settings.max_size->width;
      geometry.max_height = settings.max_size->height;
      hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);
  return widget;
}

GObjectPtr<GdkPixbuf> icon_pixbuf(const app::WindowIcon& icon) {
  // The pixels are static data of the executable: the pixbuf reads them in place.
  const GBytesPtr bytes(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         icon.width, icon.height, icon.width * 4));
}

void set_window_icons(GtkWindow* window, std::span<const app::WindowIcon> icons) {
  std::vector<GObjectPtr<GdkPixbuf>> pixbufs;
  GListPtr list;
  for (const app::WindowIcon& icon : icons) {
    if (!icon.whole()) continue;
    pixbufs.push_back(icon_pixbuf(icon));
    list.reset(g_list_append(list.release(), pixbufs.back().get()));
  }
  if (list) gtk_window_set_icon_list(window, list.get());
}

void keep_file_drops_from_page(GtkWidget* view) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
}

}  // namespace kelvra::platform
