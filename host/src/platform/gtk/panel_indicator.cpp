#include "platform/gtk/panel_indicator.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "platform/gtk/app_actions.hpp"

namespace kelvra::platform {
namespace {

// The action an item runs is kept on the item, so one handler serves every item and changing
// what an item does (Start or Pause) is changing one string.
constexpr const char* kActionKey = "kelvra-action";

void on_item_activated(GtkMenuItem* item, gpointer) {
  if (const auto* action = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kActionKey)))
    activate_app_action(action);
}

GtkWidget* add_item(GtkWidget* menu) {
  GtkWidget* item = gtk_menu_item_new_with_label("");
  g_signal_connect(item, "activate", G_CALLBACK(on_item_activated), nullptr);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_show(item);
  return item;
}

void set_item(GtkWidget* item, const char* label, const char* action, bool sensitive) {
  if (g_strcmp0(gtk_menu_item_get_label(GTK_MENU_ITEM(item)), label) != 0)
    gtk_menu_item_set_label(GTK_MENU_ITEM(item), label);
  g_object_set_data(G_OBJECT(item), kActionKey, const_cast<char*>(action));
  if (gtk_widget_get_sensitive(item) != sensitive) gtk_widget_set_sensitive(item, sensitive);
}

}  // namespace

PanelIndicator::PanelIndicator(const std::string& id, const std::string& icon,
                               const std::string& icon_dir,
                               std::function<void(bool connected)> on_connection)
    : on_connection_(std::move(on_connection)), icon_(icon), icon_dir_(icon_dir) {
  indicator_.reset(
      app_indicator_new(id.c_str(), icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
  if (!icon_dir.empty()) app_indicator_set_icon_theme_path(indicator_.get(), icon_dir.c_str());
  g_signal_connect(indicator_.get(), APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                   G_CALLBACK(on_connection_changed), this);

  menu_ = gtk_menu_new();
  window_item_ = add_item(menu_);
  timer_item_ = add_item(menu_);
  sounds_item_ = add_item(menu_);
  GtkWidget* separator = gtk_separator_menu_item_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), separator);
  gtk_widget_show(separator);
  set_item(add_item(menu_), "Quit", kQuitAction, true);
  // Without a menu the item is never shown.
  app_indicator_set_menu(indicator_.get(), GTK_MENU(menu_));
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
}

void PanelIndicator::set_icon(const std::string& name, const std::string& theme_dir) {
  if (!theme_dir.empty() && theme_dir != icon_dir_) {
    icon_dir_ = theme_dir;
    app_indicator_set_icon_theme_path(indicator_.get(), icon_dir_.c_str());
  }
  // Described by the product's name; the title beside it says the rest.
  app_indicator_set_icon_full(indicator_.get(), (name.empty() ? icon_ : name).c_str(), "Kelvra");
}

PanelIndicator::~PanelIndicator() { g_signal_handlers_disconnect_by_data(indicator_.get(), this); }

void PanelIndicator::on_connection_changed(AppIndicator*, gboolean connected, gpointer self) {
  auto* indicator = static_cast<PanelIndicator*>(self);
  indicator->connected_ = connected;
  if (indicator->on_connection_) indicator->on_connection_(connected);
}

void PanelIndicator::show(const app::DesktopPresence& presence, bool window_visible) {
  if (presence.label != label_) {
    label_ = presence.label;
    // The guide reserves the width of the longest time, so the panel does not shift each second.
    app_indicator_set_label(indicator_.get(), label_.c_str(), "000:00");
  }
  // libayatana publishes no tooltip of its own; panels show the item's title in its place.
  if (presence.tooltip != title_) {
    title_ = presence.tooltip;
    app_indicator_set_title(indicator_.get(), title_.c_str());
  }
  // Hiding the window needs a panel to come back through.
  set_item(window_item_, window_visible ? "Hide Kelvra" : "Show Kelvra",
           window_visible ? kHideWindowAction : kShowWindowAction, !window_visible || connected_);
  if (presence.can_pause_timer)
    set_item(timer_item_, "Pause timer", kPauseTimerAction, true);
  else
    set_item(timer_item_, "Start timer", kStartTimerAction, presence.can_start_timer);
  if (presence.sounds_playing)
    set_item(sounds_item_, "Pause sounds", kPauseSoundsAction, true);
  else
    set_item(sounds_item_, "Play sounds", kPlaySoundsAction, !presence.sounds.empty());
  gtk_widget_set_visible(sounds_item_, !presence.sounds.empty());
}

}  // namespace kelvra::platform
