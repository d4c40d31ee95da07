#pragma once
// The ambient mix on the desktop's media controls: an MPRIS 2.2 player (org.mpris.MediaPlayer2
// and its .Player) on the application's session bus. Stop pauses the mix, as Pause does (a loop
// has no beginning to go back to); Volume scales the whole mix; Rate is 1.0 only; the loops
// cannot seek, so Seeked is declared and never sent.

#include <gio/gio.h>

#include <string>

#include "app/desktop_presence.hpp"
#include "app/host_config.hpp"

namespace kelvra::platform {

class MediaPlayer {
 public:
  // Publishes the player on `bus` as org.mpris.MediaPlayer2.<identifier>, or, when another
  // instance has that name, with ".instance<pid>" after it. `art_uri` is the cover shown for the
  // mix (the app icon); empty leaves it out.
  MediaPlayer(GDBusConnection* bus, const app::HostConfig& config, std::string art_uri);
  ~MediaPlayer();
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  // Shows the mix of `presence`; tells listening controls what changed.
  void show(const app::DesktopPresence& presence);

  // GDBus's callbacks; `self` is the player.
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                        gpointer self);
  static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                          const gchar* property, GError**, gpointer self);
  static void on_name_lost(GDBusConnection*, const gchar*, gpointer self);
  static gboolean on_set(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                         const gchar* property, GVariant* value, GError** error, gpointer self);

 private:
  const char* status() const;
  GVariant* metadata() const;
  void own(const std::string& name);
  void set_volume(double volume);

  GDBusConnection* bus_;  // the application's; outlives the player
  std::string product_name_;
  std::string identifier_;
  std::string art_uri_;
  app::DesktopPresence shown_;
  guint root_id_ = 0;
  guint player_id_ = 0;
  guint owner_id_ = 0;
  bool instance_name_ = false;
  double volume_ = 1.0;  // the mix's, as last set from outside; the page starts at full
};

}  // namespace kelvra::platform
