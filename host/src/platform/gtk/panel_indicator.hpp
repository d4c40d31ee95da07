#pragma once
// The program's item in the desktop's panel (a StatusNotifierItem through
// libayatana-appindicator): the app icon, the time left as its label, and a menu of the
// application's actions.

#include <functional>
#include <string>

#include "app/desktop_presence.hpp"
#include "platform/gtk/gobject_ptr.hpp"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace kelvra::platform {

class PanelIndicator {
 public:
  // `icon` is a theme icon name, looked up in `icon_dir` too when that is not empty. The item
  // registers with whatever panel serves the session bus, now or when one appears later;
  // `on_connection` hears each change of whether a panel shows it.
  PanelIndicator(const std::string& id, const std::string& icon, const std::string& icon_dir,
                 std::function<void(bool connected)> on_connection);
  ~PanelIndicator();
  PanelIndicator(const PanelIndicator&) = delete;
  PanelIndicator& operator=(const PanelIndicator&) = delete;

  // Shows `presence`; the first item of the menu shows or hides the window.
  void show(const app::DesktopPresence& presence, bool window_visible);
  bool connected() const { return connected_; }
  // Shows the icon `name`, looked up in `theme_dir` too; the first icon again when `name` is empty.
  void set_icon(const std::string& name, const std::string& theme_dir);

 private:
  static void on_connection_changed(AppIndicator* indicator, gboolean connected, gpointer self);

  GObjectPtr<AppIndicator> indicator_;
  GtkWidget* menu_ = nullptr;  // owned by the indicator once set
  GtkWidget* window_item_ = nullptr;
  GtkWidget* timer_item_ = nullptr;
  GtkWidget* sounds_item_ = nullptr;
  std::function<void(bool)> on_connection_;
  bool connected_ = false;
  std::string label_;
  std::string title_;
  std::string icon_;
  std::string icon_dir_;
};

}  // namespace kelvra::platform
