#include "platform/gtk/empty_bus.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/gtk/gobject_ptr.hpp"
#include "support/temp_dir.hpp"

namespace kelvra::platform {
namespace {

// The bus served on a thread of its own, with its own main context, as the host's main loop
// serves it; the test's GDBus clients block on the test's thread.
class ServedBus {
 public:
  explicit ServedBus(EmptyBus bus) : bus_(std::move(bus)) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      bus_.serve();
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~ServedBus() {
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  std::string address() const { return "unix:path=" + bus_.path(); }

 private:
  EmptyBus bus_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

GObjectPtr<GDBusConnection> connect(const std::string& address) {
  GErrorPtr error;
  GObjectPtr<GDBusConnection> connection(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, out_error(error)));
  EXPECT_TRUE(connection) << (error ? error->message : "");
  return connection;
}

// A call on the bus itself; null with `error` set when it fails.
GVariantPtr call_bus(GDBusConnection* connection, const char* method, GVariant* arguments,
                     GErrorPtr& error, const char* destination = "org.freedesktop.DBus") {
  return GVariantPtr(g_dbus_connection_call_sync(
      connection, destination, "/org/freedesktop/DBus", "org.freedesktop.DBus", method, arguments,
      nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, out_error(error)));
}

std::string remote_error(const GErrorPtr& error) {
  if (!error) return "";
  GCharPtr name(g_dbus_error_get_remote_error(error.get()));
  return name ? name.get() : error->message;
}

TEST(EmptyBus, EachPeerIsAloneAndOwnsWhatItAsksFor) {
  const test_support::TempDir dir;
  auto bus = EmptyBus::listen((dir.path() / "bus.socket").string());
  ASSERT_TRUE(bus);
  const ServedBus served(std::move(*bus));

  // The way WebKit's media session asks for its player's name: no flags, no handlers of its own.
  const auto player = connect(served.address());
  ASSERT_TRUE(player);
  ASSERT_NE(g_dbus_connection_get_unique_name(player.get()), nullptr);
  std::atomic<bool> acquired = false;
  const guint owner = g_bus_own_name_on_connection(
      player.get(), "org.mpris.MediaPlayer2.app.kelvra.Kelvra.Sandboxed.instance-38",
      G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer flag) {
        *static_cast<std::atomic<bool>*>(flag) = true;
      },
      nullptr, &acquired, nullptr);
  GMainContext* context = g_main_context_default();
  for (int i = 0; i < 500 && !acquired; ++i) {
    g_main_context_iteration(context, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(acquired);

  GErrorPtr error;
  const auto owner_of = call_bus(
      player.get(), "GetNameOwner",
      g_variant_new("(s)", "org.mpris.MediaPlayer2.app.kelvra.Kelvra.Sandboxed.instance-38"),
      error);
  ASSERT_TRUE(owner_of) << remote_error(error);
  const char* unique = nullptr;
  g_variant_get(owner_of.get(), "(&s)", &unique);
  EXPECT_STREQ(unique, g_dbus_connection_get_unique_name(player.get()));

  // A second peer sees nobody else: not the first, nor its name.
  const auto other = connect(served.address());
  ASSERT_TRUE(other);
  EXPECT_STRNE(g_dbus_connection_get_unique_name(other.get()),
               g_dbus_connection_get_unique_name(player.get()));
  const auto names = call_bus(other.get(), "ListNames", nullptr, error);
  ASSERT_TRUE(names) << remote_error(error);
  GVariantPtr list(g_variant_get_child_value(names.get(), 0));
  gsize count = 0;
  GPtr<const gchar*, g_free> listed(g_variant_get_strv(list.get(), &count));
  ASSERT_EQ(count, 2u);
  EXPECT_STREQ(listed.get()[0], ":1.2");
  EXPECT_STREQ(listed.get()[1], "org.freedesktop.DBus");
  EXPECT_FALSE(call_bus(other.get(), "GetNameOwner",
                        g_variant_new("(s)", "org.mpris.MediaPlayer2.app.kelvra.Kelvra"), error));
  EXPECT_EQ(remote_error(error), "org.freedesktop.DBus.Error.NameHasNoOwner");

  // Calls to anyone else fail as calls to a missing service do, and the peer goes on.
  error.reset();
  EXPECT_FALSE(call_bus(other.get(), "Ping", nullptr, error, "org.freedesktop.portal.Desktop"));
  EXPECT_EQ(remote_error(error), "org.freedesktop.DBus.Error.ServiceUnknown");
  error.reset();
  EXPECT_FALSE(call_bus(other.get(), "NoSuchMethod", nullptr, error));
  EXPECT_EQ(remote_error(error), "org.freedesktop.DBus.Error.UnknownMethod");
  error.reset();
  EXPECT_TRUE(call_bus(other.get(), "AddMatch", g_variant_new("(s)", "type='signal'"), error))
      << remote_error(error);

  g_bus_unown_name(owner);
}

TEST(EmptyBus, ListensOnlyWhereASocketFits) {
  const test_support::TempDir dir;
  EXPECT_FALSE(EmptyBus::listen(""));
  EXPECT_FALSE(EmptyBus::listen((dir.path() / std::string(200, 'x')).string()));
  EXPECT_FALSE(EmptyBus::listen((dir.path() / "absent" / "bus.socket").string()));
  {
    const auto bus = EmptyBus::listen((dir.path() / "bus.socket").string());
    ASSERT_TRUE(bus);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "bus.socket"));
  }
  // Its socket goes with it.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "bus.socket"));
}

}  // namespace
}  // namespace kelvra::platform
