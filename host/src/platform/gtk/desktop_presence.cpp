#include "platform/desktop_presence.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/gtk/app_actions.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/media_player.hpp"
#include "platform/gtk/panel_indicator.hpp"
#include "platform/gtk/progress_icon.hpp"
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

// How long a program started in the panel waits for a panel to take its item.
constexpr guint kPanelWait = 5;  // seconds

// Main-thread only, alive for as long as the command that feeds it (the whole run).
class PresenceOnDesktop {
 public:
  explicit PresenceOnDesktop(const app::HostConfig& config) : config_(config) {}
  ~PresenceOnDesktop() {
    if (icon_timer_) g_source_remove(icon_timer_);
    if (no_panel_timer_) g_source_remove(no_panel_timer_);
    if (window_) {
      g_signal_handlers_disconnect_by_data(window_, this);
      g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    }
  }
  PresenceOnDesktop(const PresenceOnDesktop&) = delete;
  PresenceOnDesktop& operator=(const PresenceOnDesktop&) = delete;

  void show(const app::DesktopPresence& presence) {
    shown_ = presence;
    if (!window_ && !attach()) return;
    set_app_action_enabled(kStartTimerAction, presence.can_start_timer);
    set_app_action_enabled(kPauseTimerAction, presence.can_pause_timer);
    set_app_action_enabled(kPlaySoundsAction, !presence.sounds_playing && !presence.sounds.empty());
    set_app_action_enabled(kPauseSoundsAction, presence.sounds_playing);
    refresh();
    update_icon();
    if (player_) player_->show(presence);
  }

  bool panel_shown() const { return indicator_ && indicator_->connected(); }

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

    // Without a session bus there is no panel and no media control to show anything in; a
    // program started in the panel (--hidden) shows its window after all.
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    const bool started_hidden = !window_visible();
    if (!bus) {
      if (started_hidden) gtk_window_present(window_);
      return true;
    }
    const AppIcon icon = find_app_icon(config_);
    GCharPtr theme_dir(
        g_build_filename(g_get_user_cache_dir(), config_.identifier.c_str(), "icons", nullptr));
    icon_dir_ = theme_dir.get();
    indicator_ = std::make_unique<PanelIndicator>(
        "kelvra", icon.name, icon.dir, [this](bool connected) { on_connection(connected); });
    player_ = std::make_unique<MediaPlayer>(bus, config_, icon.uri);
    if (started_hidden)
      no_panel_timer_ = g_timeout_add_seconds(kPanelWait, on_panel_wait_over, this);
    return true;
  }

  // A program started in the panel whose item no panel took: the window is the only way in.
  static gboolean on_panel_wait_over(gpointer self) {
    auto* presence = static_cast<PresenceOnDesktop*>(self);
    presence->no_panel_timer_ = 0;
    if (!presence->panel_shown() && presence->window_) gtk_window_present(presence->window_);
    return G_SOURCE_REMOVE;
  }

  // The icon follows the phase's progress, but a new image no more than once a minute.
  void update_icon() {
    if (!indicator_) return;
    const int wanted = app::progress_step(shown_.progress);
    const auto now = std::chrono::steady_clock::now();
    const auto wait = app::icon_redraw_wait(
        icon_step_, wanted,
        std::chrono::duration_cast<std::chrono::milliseconds>(now - icon_drawn_at_));
    if (!wait) return;
    if (wait->count() > 0) {
      if (!icon_timer_)
        icon_timer_ = g_timeout_add(static_cast<guint>(wait->count()) + 1, on_icon_due, this);
      return;
    }
    if (!progress_icon_) progress_icon_ = std::make_unique<ProgressIcon>(config_, icon_dir_);
    const std::string name = wanted < 0 ? std::string() : progress_icon_->write(wanted);
    indicator_->set_icon(name, name.empty() ? std::string() : progress_icon_->theme_dir());
    icon_step_ = wanted;
    icon_drawn_at_ = now;
  }

  static gboolean on_icon_due(gpointer self) {
    auto* presence = static_cast<PresenceOnDesktop*>(self);
    presence->icon_timer_ = 0;
    presence->update_icon();
    return G_SOURCE_REMOVE;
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
    post_to_page("panelChanged");
  }

  static void on_visibility(gpointer self) { static_cast<PresenceOnDesktop*>(self)->refresh(); }

  static gboolean on_delete(GtkWidget* window, GdkEvent*, gpointer self) {
    const auto* presence = static_cast<PresenceOnDesktop*>(self);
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
  std::unique_ptr<ProgressIcon> progress_icon_;
  std::string icon_dir_;  // the program's own icon theme folder, in its cache
  int icon_step_ = -1;
  std::chrono::steady_clock::time_point icon_drawn_at_;
  guint icon_timer_ = 0;
  guint no_panel_timer_ = 0;
};

}  // namespace

platform::DesktopPresence desktop_presence(const app::HostConfig& config) {
  auto presence = std::make_shared<PresenceOnDesktop>(config);
  return {[presence](const app::DesktopPresence& shown) { presence->show(shown); },
          [presence] { return presence->panel_shown(); }};
}

}  // namespace kelvra::platform
