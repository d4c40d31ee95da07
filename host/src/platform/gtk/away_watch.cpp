#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/away.hpp"
#include "platform/gtk/app_actions.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace kelvra::platform {
namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";
constexpr const char* kLoginSession = "org.freedesktop.login1.Session";
constexpr const char* kMutterIdle = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMutterIdlePath = "/org/gnome/Mutter/IdleMonitor/Core";
// The screen savers that say when they turn on (the session is then locked or blanked).
constexpr struct {
  const char* name;
  const char* path;
} kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
};
// How often the X server's idle time is read while watched: the page hears of the user's
// absence or return at most this late.
constexpr guint kIdlePollSeconds = 2;
constexpr int kProbeTimeoutMs = 1000;

std::int64_t now_ms() { return g_get_real_time() / 1000; }

bool has_owner(GDBusConnection* bus, const char* name) {
  GErrorPtr error;
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs,
      nullptr, out_error(error)));
  gboolean owned = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &owned);
  return owned;
}

// The desktop's sources, found once, and the state they feed. Lives as long as the commands
// that hold it; its signal handlers and timers go with it.
class Watcher : public std::enable_shared_from_this<Watcher> {
 public:
  Watcher()
      : state_([](std::string_view news, std::int64_t at) {
          tell_page(std::string(news).c_str(), at);
        }) {}
  ~Watcher() {
    stop_idle();
    for (auto& [bus, id] : subscriptions_) g_dbus_connection_signal_unsubscribe(bus.get(), id);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  app::AwaySources sources() {
    probe();
    return sources_;
  }

  void watch(int idle_seconds) {
    probe();
    const int before = state_.idle_seconds();
    state_.watch(idle_seconds);
    if (idle_seconds == before) return;
    stop_idle();
    if (idle_seconds > 0) start_idle();
  }

 private:
  struct Weak {
    std::weak_ptr<Watcher> watcher;
  };
  Weak* weak() { return new Weak{weak_from_this()}; }
  static void drop_weak(gpointer data) { delete static_cast<Weak*>(data); }
  static Watcher* from(gpointer data) { return static_cast<Weak*>(data)->watcher.lock().get(); }

  void subscribe(GDBusConnection* bus, const char* sender, const char* interface,
                 const char* member, const char* path, const char* arg0,
                 GDBusSignalCallback callback) {
    const guint id =
        g_dbus_connection_signal_subscribe(bus, sender, interface, member, path, arg0,
                                           G_DBUS_SIGNAL_FLAGS_NONE, callback, weak(), drop_weak);
    subscriptions_.emplace_back(GObjectPtr<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(bus))),
                                id);
  }

  // Looked for at first use, when the window (and so the X connection) exists.
  void probe() {
    if (probed_) return;
    probed_ = true;
    GErrorPtr error;
    system_.reset(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, out_error(error)));
    if (system_ && has_owner(system_.get(), kLogin)) {
      sources_.sleep = true;
      subscribe(system_.get(), kLogin, kLoginManager, "PrepareForSleep", kLoginPath, nullptr,
                on_prepare_for_sleep);
      find_login_session();
    }
    // The application's own connection: asking GIO for the session bus afresh could start one
    // through X11 (dbus-launch) that outlives the program.
    GApplication* application = g_application_get_default();
    if (GDBusConnection* bus =
            application ? g_application_get_dbus_connection(application) : nullptr)
      session_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
    if (session_) {
      for (const auto& saver : kScreenSavers) {
        if (!has_owner(session_.get(), saver.name)) continue;
        sources_.lock = true;
        subscribe(session_.get(), saver.name, saver.name, "ActiveChanged", saver.path, nullptr,
                  on_screen_saver);
      }
      if (has_owner(session_.get(), kMutterIdle)) {
        mutter_ = true;
        subscribe(session_.get(), kMutterIdle, kMutterIdle, "WatchFired", kMutterIdlePath, nullptr,
                  on_watch_fired);
      }
    }
    if (!mutter_) {
      GdkDisplay* display = gdk_display_get_default();
      if (display && GDK_IS_X11_DISPLAY(display)) {
        Display* x = gdk_x11_display_get_xdisplay(display);
        int event_base = 0;
        int error_base = 0;
        if (XScreenSaverQueryExtension(x, &event_base, &error_base)) xss_ = x;
      }
    }
    sources_.idle = mutter_ || xss_;
  }

  // logind's Lock and Unlock ask the session's locker; LockedHint says what it did.
  void find_login_session() {
    GErrorPtr error;
    GVariantPtr reply(g_dbus_connection_call_sync(
        system_.get(), kLogin, kLoginPath, kLoginManager, "GetSessionByPID",
        g_variant_new("(u)", static_cast<guint32>(getpid())), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, nullptr, out_error(error)));
    if (!reply) return;
    const gchar* path = nullptr;
    g_variant_get(reply.get(), "(&o)", &path);
    sources_.lock = true;
    subscribe(system_.get(), kLogin, kLoginSession, "Lock", path, nullptr, on_lock);
    subscribe(system_.get(), kLogin, kLoginSession, "Unlock", path, nullptr, on_lock);
    subscribe(system_.get(), kLogin, "org.freedesktop.DBus.Properties", "PropertiesChanged", path,
              kLoginSession, on_session_properties);
  }

  void start_idle() {
    const guint64 threshold_ms = guint64(state_.idle_seconds()) * 1000;
    if (mutter_) {
      call_mutter("AddIdleWatch", g_variant_new("(t)", threshold_ms), &idle_watch_);
    } else if (xss_) {
      poll_ = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kIdlePollSeconds, on_poll, weak(),
                                         drop_weak);
    }
  }

  void stop_idle() {
    if (poll_) g_source_remove(poll_);
    poll_ = 0;
    for (guint* id : {&idle_watch_, &active_watch_}) {
      if (*id && session_)
        g_dbus_connection_call(session_.get(), kMutterIdle, kMutterIdlePath, kMutterIdle,
                               "RemoveWatch", g_variant_new("(u)", *id), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
      *id = 0;
    }
    ++generation_;
  }

  // Asks Mutter for a watch; its id lands in `*slot` unless watching changed meanwhile.
  void call_mutter(const char* method, GVariant* args, guint* slot) {
    struct Pending {
      std::weak_ptr<Watcher> watcher;
      guint* slot;
      unsigned generation;
    };
    g_dbus_connection_call(
        session_.get(), kMutterIdle, kMutterIdlePath, kMutterIdle, method, args,
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GErrorPtr error;
          GVariantPtr reply(
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out_error(error)));
          const auto watcher = pending->watcher.lock();
          if (!reply) return;
          guint id = 0;
          g_variant_get(reply.get(), "(u)", &id);
          if (watcher && watcher->generation_ == pending->generation) {
            *pending->slot = id;
          } else {
            // Watching stopped before the id came: the watch is not wanted.
            g_dbus_connection_call(G_DBUS_CONNECTION(source), kMutterIdle, kMutterIdlePath,
                                   kMutterIdle, "RemoveWatch", g_variant_new("(u)", id), nullptr,
                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
          }
        },
        new Pending{weak_from_this(), slot, generation_});
  }

  static void on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant* parameters, gpointer data) {
    Watcher* self = from(data);
    if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    self->state_.asleep(sleeping, now_ms());
  }

  static void on_lock(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* member, GVariant*, gpointer data) {
    if (Watcher* self = from(data)) self->state_.locked(g_str_equal(member, "Lock"), now_ms());
  }

  static void on_session_properties(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar*, GVariant* parameters, gpointer data) {
    Watcher* self = from(data);
    if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    GVariantPtr changed(g_variant_get_child_value(parameters, 1));
    gboolean locked = FALSE;
    if (g_variant_lookup(changed.get(), "LockedHint", "b", &locked))
      self->state_.locked(locked, now_ms());
  }

  static void on_screen_saver(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar*, GVariant* parameters, gpointer data) {
    Watcher* self = from(data);
    if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    self->state_.locked(active, now_ms());
  }

  static void on_watch_fired(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer data) {
    Watcher* self = from(data);
    if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) return;
    guint id = 0;
    g_variant_get(parameters, "(u)", &id);
    if (id == 0) return;
    if (id == self->idle_watch_) {
      // The idle watch fires as the threshold passes, so the last input was that long ago.
      self->state_.idle_for(std::int64_t{self->state_.idle_seconds()} * 1000, now_ms());
      self->call_mutter("AddUserActiveWatch", nullptr, &self->active_watch_);
    } else if (id == self->active_watch_) {
      // A user-active watch fires once, at the first input.
      self->active_watch_ = 0;
      self->state_.idle_for(0, now_ms());
    }
  }

  static gboolean on_poll(gpointer data) {
    Watcher* self = from(data);
    if (!self || !self->xss_) return G_SOURCE_REMOVE;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info && XScreenSaverQueryInfo(self->xss_, DefaultRootWindow(self->xss_), info))
      self->state_.idle_for(static_cast<std::int64_t>(info->idle), now_ms());
    if (info) XFree(info);
    return G_SOURCE_CONTINUE;
  }

  app::AwayState state_;
  bool probed_ = false;
  app::AwaySources sources_;
  GObjectPtr<GDBusConnection> system_;
  GObjectPtr<GDBusConnection> session_;
  std::vector<std::pair<GObjectPtr<GDBusConnection>, guint>> subscriptions_;
  bool mutter_ = false;
  Display* xss_ = nullptr;
  guint poll_ = 0;
  guint idle_watch_ = 0;
  guint active_watch_ = 0;
  unsigned generation_ = 0;
};

}  // namespace

AwayWatch desktop_away_watch() {
  auto watcher = std::make_shared<Watcher>();
  return {[watcher] { return watcher->sources(); },
          [watcher](int idle_seconds) { watcher->watch(idle_seconds); }};
}

}  // namespace kelvra::platform
