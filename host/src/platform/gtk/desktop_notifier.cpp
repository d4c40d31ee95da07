// GNotification's own freedesktop backend prints a warning on standard error when no
// notification service runs, which is the usual case in a bare session. The Notify call is
// small, so we make it ourselves and let a missing service go unremarked.

#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/notifier.hpp"

namespace kelvra::platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";

struct State {
  std::string app_name;
  std::string icon;  // the installed theme icon, also the desktop entry's name
  GObjectPtr<GDBusConnection> bus;
  guint action_subscription = 0;
  guint32 shown_id = 0;  // the service's id of our notification on screen

  ~State() {
    if (action_subscription) g_dbus_connection_signal_unsubscribe(bus.get(), action_subscription);
  }
};

void on_action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
  auto* state = static_cast<State*>(data);
  guint32 id = 0;
  const gchar* action = nullptr;
  g_variant_get(parameters, "(u&s)", &id, &action);
  if (id != state->shown_id || g_strcmp0(action, "default") != 0) return;
  // Activation is what a second start does too: the window comes to the front.
  if (GApplication* app = g_application_get_default()) g_application_activate(app);
}

void on_notify_answered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* weak = static_cast<std::weak_ptr<State>*>(data);
  // No service, or one that refused: the notification is simply not shown.
  GErrorPtr error;
  const GVariantPtr reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out_error(error)));
  if (auto state = weak->lock(); state && reply)
    g_variant_get(reply.get(), "(u)", &state->shown_id);
  delete weak;
}

// The bus the application registered on, watched for clicks from the first use on.
GDBusConnection* bus_of(State& state) {
  GApplication* app = g_application_get_default();
  GDBusConnection* bus = app ? g_application_get_dbus_connection(app) : nullptr;
  if (bus && bus != state.bus.get()) {
    if (state.action_subscription)
      g_dbus_connection_signal_unsubscribe(state.bus.get(), state.action_subscription);
    state.bus.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
    state.action_subscription = g_dbus_connection_signal_subscribe(
        bus, kService, kService, "ActionInvoked", kObjectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        on_action_invoked, &state, nullptr);
  }
  return bus;
}

void send(const std::shared_ptr<State>& state, const app::Notification& notification) {
  // The signal subscription points at the state; the notifier that owns it outlives the main
  // loop, the only place signals are delivered.
  GDBusConnection* bus = bus_of(*state);
  if (!bus) return;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", state->app_name.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(state->icon.c_str()));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  GVariant* args = g_variant_new("(susssasa{sv}i)", state->app_name.c_str(), state->shown_id,
                                 state->icon.c_str(), notification.title.c_str(),
                                 notification.body.c_str(), &actions, &hints, -1);
  g_dbus_connection_call(bus, kService, kObjectPath, kService, "Notify", args,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         on_notify_answered, new std::weak_ptr<State>(state));
}

}  // namespace

app::Notifier desktop_notifier(const app::HostConfig& config) {
  auto state = std::make_shared<State>();
  state->app_name = config.product_name;
  state->icon = config.identifier;
  return [state](const app::Notification& notification) { send(state, notification); };
}

}  // namespace kelvra::platform
