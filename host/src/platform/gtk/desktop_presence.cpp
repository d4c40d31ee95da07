#include "platform/desktop_presence.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/gtk/app_actions.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/media_player.hpp"
#include "platform/gtk/panel_indicator.hpp"
#include "platform/gtk/window.hpp"

namespace kelvra::platform {
namespace {

struct AppIcon {
  std::string name;  // a theme icon name
  std::string dir;   // an icon theme folder of our own to look it up in, or empty
  std::string uri;   // the image file, for the media controls' cover; empty when none
};

// The installed icon when the desktop's theme has it; otherwise (a program run from its build
// folder) the embedded one, written once into the cache as a theme of its own. When even that
// cannot be written the panel gets the name alone and shows its own stand-in.
AppIcon find_app_icon(const app::HostConfig& config) {
  AppIcon icon{config.identifier, {}, {}};
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (GtkIconInfo* info = theme ? gtk_icon_theme_lookup_icon(theme, config.identifier.c_str(), 256,
                                                             GtkIconLookupFlags{})
                                : nullptr) {
    if (const gchar* file = gtk_icon_info_get_filename(info)) {
      GCharPtr uri(g_filename_to_uri(file, nullptr, nullptr));
      if (uri) icon.uri = uri.get();
    }
    g_object_unref(info);
    return icon;
  }
  const app::WindowIcon* best = nullptr;
  for (const app::WindowIcon& candidate : config.window_icons) {
    if (candidate.whole() && candidate.width <= 256 && (!best || candidate.width > best->width))
      best = &candidate;
  }
  if (!best) return icon;
  const std::string size = std::to_string(best->width);
  GCharPtr dir(
      g_build_filename(g_get_user_cache_dir(), config.identifier.c_str(), "icons", nullptr));
  GCharPtr apps(
      g_build_filename(dir.get(), "hicolor", (size + "x" + size).c_str(), "apps", nullptr));
  GCharPtr file(g_build_filename(apps.get(), (config.identifier + ".png").c_str(), nullptr));
  if (g_mkdir_with_parents(apps.get(), 0700) != 0) return icon;
  const GObjectPtr<GdkPixbuf> pixbuf = icon_pixbuf(*best);
  GErrorPtr error;
  if (!gdk_pixbuf_save(pixbuf.get(), file.get(), "png", out_error(error), nullptr)) return icon;
  icon.dir = dir.get();
  GCharPtr uri(g_filename_to_uri(file.get(), nullptr, nullptr));
  if (uri) icon.uri = uri.get();
  return icon;
}

// Main-thread only, alive for as long as the command that feeds it (the whole run).
class DesktopPresence {
 public:
  explicit DesktopPresence(const app::HostConfig& config) : config_(config) {}
  ~DesktopPresence() {
    if (window_) {
      g_signal_handlers_disconnect_by_data(window_, this);
      g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    }
  }
  DesktopPresence(const DesktopPresence&) = delete;
  DesktopPresence& operator=(const DesktopPresence&) = delete;

  void show(const app::DesktopPresence& presence) {
    shown_ = presence;
    if (!window_ && !attach()) return;
    set_app_action_enabled(kStartTimerAction, presence.can_start_timer);
    set_app_action_enabled(kPauseTimerAction, presence.can_pause_timer);
    set_app_action_enabled(kPlaySoundsAction, !presence.sounds_playing && !presence.sounds.empty());
    set_app_action_enabled(kPauseSoundsAction, presence.sounds_playing);
    refresh();
    if (player_) player_->show(presence);
  }

 private:
  // The window appears before the page that sends the first presence, so it is there by then.
  bool attach() {
    GApplication* application = g_application_get_default();
    if (!GTK_IS_APPLICATION(application)) return false;
    GList* windows = gtk_application_get_windows(GTK_APPLICATION(application));
    if (!windows) return false;
    window_ = GTK_WINDOW(windows->data);
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect_swapped(window_, "show", G_CALLBACK(on_visibility), this);
    g_signal_connect_swapped(window_, "hide", G_CALLBACK(on_visibility), this);

    // Without a session bus there is no panel and no media control to show anything in.
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    if (!bus) return true;
    const AppIcon icon = find_app_icon(config_);
    indicator_ = std::make_unique<PanelIndicator>(
        "kelvra", icon.name, icon.dir, [this](bool connected) { on_connection(connected); });
    player_ = std::make_unique<MediaPlayer>(bus, config_, icon.uri);
    return true;
  }

  bool window_visible() const { return window_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }

  void refresh() {
    const bool connected = indicator_ && indicator_->connected();
    set_app_action_enabled(kHideWindowAction, connected);
    if (indicator_) indicator_->show(shown_, window_visible());
  }

  // The panel went away (or came): a hidden window would have no way back, so it comes back.
  void on_connection(bool connected) {
    if (!connected && window_ && !window_visible()) gtk_window_present(window_);
    refresh();
  }

  static void on_visibility(gpointer self) { static_cast<DesktopPresence*>(self)->refresh(); }

  static gboolean on_delete(GtkWidget* window, GdkEvent*, gpointer self) {
    const auto* presence = static_cast<DesktopPresence*>(self);
    if (!presence->shown_.keep_running || !presence->indicator_ ||
        !presence->indicator_->connected())
      return FALSE;
    gtk_widget_hide(window);
    return TRUE;
  }

  const app::HostConfig& config_;
  app::DesktopPresence shown_;
  GtkWindow* window_ = nullptr;
  std::unique_ptr<PanelIndicator> indicator_;
  std::unique_ptr<MediaPlayer> player_;
};

}  // namespace

app::PresenceSink desktop_presence(const app::HostConfig& config) {
  auto presence = std::make_shared<DesktopPresence>(config);
  return [presence](const app::DesktopPresence& shown) { presence->show(shown); };
}

}  // namespace kelvra::platform
