#include "platform/gtk/media_player.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/gtk/app_actions.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace kelvra::platform {
namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kTrack = "/app/kelvra/Kelvra/mix";

constexpr const char* kIntrospection = R"XML(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" type="x" name="Offset"/></method>
    <method name="SetPosition">
      <arg direction="in" type="o" name="TrackId"/><arg direction="in" type="x" name="Position"/>
    </method>
    <method name="OpenUri"><arg direction="in" type="s" name="Uri"/></method>
    <signal name="Seeked"><arg type="x" name="Position"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)XML";

GDBusNodeInfo* introspection() {
  // Parsed once; the text is ours and known to parse.
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return info;
}

const GDBusInterfaceVTable kVTable = {
    MediaPlayer::on_method, MediaPlayer::on_get, MediaPlayer::on_set, {}};

}  // namespace

MediaPlayer::MediaPlayer(GDBusConnection* bus, const app::HostConfig& config, std::string art_uri)
    : bus_(bus),
      product_name_(config.product_name),
      identifier_(config.identifier),
      art_uri_(std::move(art_uri)) {
  GDBusNodeInfo* info = introspection();
  root_id_ = g_dbus_connection_register_object(bus_, kObjectPath, info->interfaces[0], &kVTable,
                                               this, nullptr, nullptr);
  player_id_ = g_dbus_connection_register_object(bus_, kObjectPath, info->interfaces[1], &kVTable,
                                                 this, nullptr, nullptr);
  own("org.mpris.MediaPlayer2." + identifier_);
}

MediaPlayer::~MediaPlayer() {
  if (owner_id_) g_bus_unown_name(owner_id_);
  if (root_id_) g_dbus_connection_unregister_object(bus_, root_id_);
  if (player_id_) g_dbus_connection_unregister_object(bus_, player_id_);
}

void MediaPlayer::own(const std::string& name) {
  owner_id_ = g_bus_own_name_on_connection(bus_, name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                           nullptr, on_name_lost, this, nullptr);
}

// The plain name belongs to another instance (a second session of the same user on one bus):
// this one takes the instance name the MPRIS rules give for that case.
void MediaPlayer::on_name_lost(GDBusConnection* bus, const gchar*, gpointer self) {
  auto* player = static_cast<MediaPlayer*>(self);
  if (!bus || player->instance_name_) return;
  player->instance_name_ = true;
  g_bus_unown_name(player->owner_id_);
  player->owner_id_ = 0;
  player->own("org.mpris.MediaPlayer2." + player->identifier_ + ".instance" +
              std::to_string(getpid()));
}

const char* MediaPlayer::status() const {
  if (shown_.sounds_playing) return "Playing";
  return shown_.sounds.empty() ? "Stopped" : "Paused";
}

GVariant* MediaPlayer::metadata() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(kTrack));
  g_variant_builder_add(&builder, "{sv}", "xesam:title",
                        g_variant_new_string(app::mix_title(shown_.sounds, product_name_).c_str()));
  const gchar* artists[] = {product_name_.c_str(), nullptr};
  g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, -1));
  if (!art_uri_.empty())
    g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(art_uri_.c_str()));
  return g_variant_builder_end(&builder);
}

void MediaPlayer::show(const app::DesktopPresence& presence) {
  const bool status_changed = presence.sounds_playing != shown_.sounds_playing ||
                              presence.sounds.empty() != shown_.sounds.empty();
  const bool mix_changed = presence.sounds != shown_.sounds;
  shown_ = presence;
  if (!status_changed && !mix_changed) return;
  // A page loaded again starts its mix at full volume: it hears the one set here when it plays.
  if (status_changed && presence.sounds_playing && volume_ != 1.0)
    post_value_to_page("mixVolume", volume_);
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE_VARDICT);
  if (status_changed) {
    g_variant_builder_add(&changed, "{sv}", "PlaybackStatus", g_variant_new_string(status()));
    const bool can = !shown_.sounds.empty();
    g_variant_builder_add(&changed, "{sv}", "CanPlay", g_variant_new_boolean(can));
    g_variant_builder_add(&changed, "{sv}", "CanPause", g_variant_new_boolean(can));
  }
  if (mix_changed) g_variant_builder_add(&changed, "{sv}", "Metadata", metadata());
  g_dbus_connection_emit_signal(
      bus_, nullptr, kObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
      g_variant_new("(sa{sv}as)", kPlayerInterface, &changed, nullptr), nullptr);
}

void MediaPlayer::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                            gpointer self) {
  const auto* player = static_cast<MediaPlayer*>(self);
  const std::string_view name(method);
  // With nothing to play, CanPause is false, and MPRIS has PlayPause fail then.
  if (name == "PlayPause" && player->shown_.sounds.empty()) {
    g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR,
                                                  G_DBUS_ERROR_NOT_SUPPORTED,
                                                  "no sounds in the mix to play or pause");
    return;
  }
  // Answered first: an action may end the program (Quit) before it would be.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (name == "Raise") {
    activate_app_action(kShowWindowAction);
  } else if (name == "Quit") {
    activate_app_action(kQuitAction);
  } else if (name == "Play") {
    activate_app_action(kPlaySoundsAction);
  } else if (name == "Pause" || name == "Stop") {
    // Stop is a pause: the loops have no beginning to return to, and the mix stays as it was,
    // so the status reads "Paused" after it, never "Stopped" while sounds are chosen.
    activate_app_action(kPauseSoundsAction);
  } else if (name == "PlayPause") {
    activate_app_action(player->shown_.sounds_playing ? kPauseSoundsAction : kPlaySoundsAction);
  }
  // Next, Previous, Seek, SetPosition and OpenUri: a loop of sounds has none of these.
}

GVariant* MediaPlayer::on_get(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                              const gchar* property, GError** error, gpointer self) {
  const auto* player = static_cast<MediaPlayer*>(self);
  const std::string_view name(property);
  if (std::string_view(interface) == kRootInterface) {
    if (name == "CanQuit" || name == "CanRaise") return g_variant_new_boolean(TRUE);
    if (name == "HasTrackList") return g_variant_new_boolean(FALSE);
    if (name == "Identity") return g_variant_new_string(player->product_name_.c_str());
    if (name == "DesktopEntry") return g_variant_new_string(player->identifier_.c_str());
    if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes")
      return g_variant_new_strv(nullptr, 0);
  } else {
    if (name == "PlaybackStatus") return g_variant_new_string(player->status());
    if (name == "Metadata") return player->metadata();
    if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate")
      return g_variant_new_double(1.0);
    if (name == "Volume") return g_variant_new_double(player->volume_);
    if (name == "Position") return g_variant_new_int64(0);
    if (name == "CanPlay" || name == "CanPause")
      return g_variant_new_boolean(!player->shown_.sounds.empty());
    if (name == "CanControl") return g_variant_new_boolean(TRUE);
    if (name == "CanGoNext" || name == "CanGoPrevious" || name == "CanSeek")
      return g_variant_new_boolean(FALSE);
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

gboolean MediaPlayer::on_set(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* property, GVariant* value, GError** error,
                             gpointer self) {
  auto* player = static_cast<MediaPlayer*>(self);
  const std::string_view name(property);
  if (name == "Rate") {
    // The loops play at their own speed only; MPRIS lets a player refuse any other rate.
    if (g_variant_get_double(value) == 1.0) return TRUE;
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED, "only the rate 1.0 is supported");
    return FALSE;
  }
  if (name == "Volume") {
    player->set_volume(g_variant_get_double(value));
    return TRUE;
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only", property);
  return FALSE;
}

// The whole mix, scaled in the page; each sound keeps its own volume under it. MPRIS takes any
// level from 0 up; above 1 would be louder than the user made the sounds, so it stops there.
void MediaPlayer::set_volume(double volume) {
  volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : volume_;
  const bool changed = volume != volume_;
  volume_ = volume;
  post_value_to_page("mixVolume", volume_);
  if (!changed) return;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "Volume", g_variant_new_double(volume_));
  g_dbus_connection_emit_signal(
      bus_, nullptr, kObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
      g_variant_new("(sa{sv}as)", kPlayerInterface, &builder, nullptr), nullptr);
}

}  // namespace kelvra::platform
