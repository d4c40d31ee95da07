#include "platform/gtk/desktop_settings.hpp"

#include <gtk/gtk.h>

#include "app/text_scale.hpp"
#include "platform/gtk/app_actions.hpp"

namespace kelvra::platform {
namespace {

void apply_text_scaling(GtkSettings* settings, WebKitWebView* view) {
  gint xft_dpi = -1;
  g_object_get(settings, "gtk-xft-dpi", &xft_dpi, nullptr);
  webkit_web_view_set_zoom_level(view, app::text_zoom_for_xft_dpi(xft_dpi));
}

void on_xft_dpi_changed(GtkSettings* settings, GParamSpec*, gpointer view) {
  apply_text_scaling(settings, WEBKIT_WEB_VIEW(view));
}

// Connected after WebKit's own handler: that one hands every key to the page first and claims
// it; a key the page did not take (no preventDefault) comes through the widget again, and only
// then reaches this handler.
gboolean on_key_the_page_left(GtkWidget*, GdkEventKey* event, gpointer) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_CONTROL_MASK || gdk_keyval_to_lower(event->keyval) != GDK_KEY_q)
    return FALSE;
  // Quit, not close: a window closed while the program keeps running in the panel only hides.
  activate_app_action(kQuitAction);
  return TRUE;
}

}  // namespace

void follow_text_scaling(WebKitWebView* view) {
  // Text zoom, not page zoom: the page's text and its rem-sized boxes grow (measured: a 2.5rem
  // header from 40 to 60 px at 150 %), while pictures and pixel sizes keep theirs.
  webkit_settings_set_zoom_text_only(webkit_web_view_get_settings(view), TRUE);
  GtkSettings* settings = gtk_settings_get_default();
  apply_text_scaling(settings, view);
  g_signal_connect_object(settings, "notify::gtk-xft-dpi", G_CALLBACK(on_xft_dpi_changed), view,
                          GConnectFlags{});
}

void quit_on_ctrl_q(WebKitWebView* view) {
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_key_the_page_left), nullptr);
}

}  // namespace kelvra::platform
