#include "platform/gtk/empty_bus.hpp"

#include <gio/gio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/unix_socket.hpp"

namespace kelvra::platform {
namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kBusInterface = "org.freedesktop.DBus";
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
constexpr guint32 kReleased = 1;
constexpr guint32 kNonExistent = 2;
constexpr guint32 kNotOwner = 3;

// One connected peer: its unique name and the names it owns.
struct Peer {
  std::string unique;
  std::set<std::string> owned;
  std::string guid;

  bool has(std::string_view name) const {
    return name == kBusName || name == unique || owned.count(std::string(name)) > 0;
  }
};

using Message = GObjectPtr<GDBusMessage>;

Message error_reply(GDBusMessage* call, const char* name, const std::string& text) {
  return Message(g_dbus_message_new_method_error_literal(call, name, text.c_str()));
}

GVariant* string_list(const std::set<std::string>& names) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (const auto& name : names) g_variant_builder_add(&builder, "s", name.c_str());
  return g_variant_new("(as)", &builder);
}

// The one string argument of a call, or null when its body is not a single string.
const char* string_argument(GDBusMessage* call, const char* signature = "(s)") {
  GVariant* body = g_dbus_message_get_body(call);
  if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE(signature))) return nullptr;
  const char* text = nullptr;
  g_variant_get_child(body, 0, "&s", &text);
  return text;
}

// What dbus-daemon answers a call on its own interface, for a bus where the peer is the only
// one. `acquired` and `lost` are set to the name of a NameAcquired or NameLost signal that
// follows the reply.
Message bus_reply(GDBusMessage* call, Peer& peer, std::string& acquired, std::string& lost) {
  const std::string_view member = g_dbus_message_get_member(call);
  auto reply = [&](GVariant* body) {
    Message message(g_dbus_message_new_method_reply(call));
    if (body) g_dbus_message_set_body(message.get(), body);
    return message;
  };
  const auto no_owner = [&](const char* name) {
    return error_reply(
        call, "org.freedesktop.DBus.Error.NameHasNoOwner",
        std::string("Could not get owner of name '") + (name ? name : "") + "': no such name");
  };
  if (member == "Hello") {
    acquired = peer.unique;
    return reply(g_variant_new("(s)", peer.unique.c_str()));
  }
  if (member == "RequestName") {
    const char* name = string_argument(call, "(su)");
    if (!name || !g_dbus_is_name(name) || g_dbus_is_unique_name(name) ||
        std::string_view(name) == kBusName)
      return error_reply(call, "org.freedesktop.DBus.Error.InvalidArgs",
                         "Cannot acquire a service named that");
    if (!peer.owned.insert(name).second) return reply(g_variant_new("(u)", kAlreadyOwner));
    acquired = name;
    return reply(g_variant_new("(u)", kPrimaryOwner));
  }
  if (member == "ReleaseName") {
    const char* name = string_argument(call);
    if (!name) return error_reply(call, "org.freedesktop.DBus.Error.InvalidArgs", "No name given");
    if (peer.owned.erase(name) == 0)
      return reply(g_variant_new("(u)", peer.has(name) ? kNotOwner : kNonExistent));
    lost = name;
    return reply(g_variant_new("(u)", kReleased));
  }
  if (member == "AddMatch" || member == "RemoveMatch" || member == "UpdateActivationEnvironment" ||
      member == "ReloadConfig")
    return reply(nullptr);
  if (member == "GetNameOwner") {
    const char* name = string_argument(call);
    if (!name || !peer.has(name)) return no_owner(name);
    return reply(
        g_variant_new("(s)", std::string_view(name) == kBusName ? kBusName : peer.unique.c_str()));
  }
  if (member == "NameHasOwner") {
    const char* name = string_argument(call);
    return reply(g_variant_new("(b)", name && peer.has(name)));
  }
  if (member == "ListNames") {
    std::set<std::string> names = peer.owned;
    names.insert({kBusName, peer.unique});
    return reply(string_list(names));
  }
  if (member == "ListActivatableNames") return reply(string_list({kBusName}));
  if (member == "ListQueuedOwners") {
    const char* name = string_argument(call);
    if (!name || !peer.has(name)) return no_owner(name);
    return reply(string_list({std::string_view(name) == kBusName ? kBusName : peer.unique}));
  }
  if (member == "GetConnectionUnixUser" || member == "GetConnectionUnixProcessID" ||
      member == "GetConnectionCredentials") {
    const char* name = string_argument(call);
    if (!name || !peer.has(name) || std::string_view(name) == kBusName) return no_owner(name);
    // The socket takes only this user (AUTHENTICATION_REQUIRE_SAME_USER).
    const guint32 user = getuid();
    if (member == "GetConnectionUnixUser") return reply(g_variant_new("(u)", user));
    if (member == "GetConnectionUnixProcessID")
      return error_reply(call, "org.freedesktop.DBus.Error.UnixProcessIdUnknown",
                         "The process of the peer is not known");
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "UnixUserID", g_variant_new_uint32(user));
    return reply(g_variant_new("(a{sv})", &builder));
  }
  if (member == "GetId") return reply(g_variant_new("(s)", peer.guid.c_str()));
  if (member == "StartServiceByName") {
    const char* name = string_argument(call, "(su)");
    return error_reply(
        call, "org.freedesktop.DBus.Error.ServiceUnknown",
        std::string("The name ") + (name ? name : "") + " was not provided by any .service files");
  }
  return error_reply(call, "org.freedesktop.DBus.Error.UnknownMethod",
                     "Unknown method " + std::string(member) + " on the bus");
}

Message bus_signal(const char* member, const std::string& name, const Peer& peer) {
  Message signal(g_dbus_message_new_signal(kBusPath, kBusInterface, member));
  g_dbus_message_set_sender(signal.get(), kBusName);
  g_dbus_message_set_destination(signal.get(), peer.unique.c_str());
  g_dbus_message_set_body(signal.get(), g_variant_new("(s)", name.c_str()));
  return signal;
}

void send(GDBusConnection* connection, const Message& message) {
  g_dbus_connection_send_message(connection, message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                 nullptr);
}

// Every message the peer sends ends here, on GDBus's worker thread: calls to the bus are
// answered, calls to anyone else fail as calls to a missing service do, and signals go nowhere.
GDBusMessage* on_message(GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
                         gpointer data) {
  if (!incoming) return message;
  // An incoming message is the filter's to keep or drop: this one is dropped once answered.
  const Message owned(message);
  try {
    auto& peer = *static_cast<Peer*>(data);
    const bool answered =
        g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
        !(g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    if (answered) {
      const char* destination = g_dbus_message_get_destination(message);
      const char* interface = g_dbus_message_get_interface(message);
      std::string acquired;
      std::string lost;
      Message reply;
      if (destination && std::string_view(destination) != kBusName) {
        reply = error_reply(
            message, "org.freedesktop.DBus.Error.ServiceUnknown",
            std::string("The name ") + destination + " was not provided by any .service files");
      } else if (!interface || std::string_view(interface) == kBusInterface) {
        reply = bus_reply(message, peer, acquired, lost);
      } else if (std::string_view(interface) == "org.freedesktop.DBus.Peer" &&
                 std::string_view(g_dbus_message_get_member(message)) == "Ping") {
        reply.reset(g_dbus_message_new_method_reply(message));
      } else {
        reply = error_reply(message, "org.freedesktop.DBus.Error.UnknownInterface",
                            "The bus has no such interface");
      }
      g_dbus_message_set_sender(reply.get(), kBusName);
      g_dbus_message_set_destination(reply.get(), peer.unique.c_str());
      send(connection, reply);
      if (!acquired.empty()) send(connection, bus_signal("NameAcquired", acquired, peer));
      if (!lost.empty()) send(connection, bus_signal("NameLost", lost, peer));
    }
  } catch (...) {
    // Nothing may leave a GDBus callback; a call left unanswered times out at the peer.
  }
  return nullptr;
}

struct Server {
  GObjectPtr<GSocketService> service;
  GCharPtr guid{g_dbus_generate_guid()};
  guint next_peer = 1;
};

void on_connection_ready(GObject*, GAsyncResult* result, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  GDBusConnection* connection = g_dbus_connection_new_finish(result, nullptr);
  if (!connection) {
    delete peer;
    return;
  }
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  g_dbus_connection_add_filter(connection, on_message, peer,
                               [](gpointer p) { delete static_cast<Peer*>(p); });
  // The connection is held until the peer goes.
  g_signal_connect(connection, "closed",
                   G_CALLBACK(+[](GDBusConnection* closed, gboolean, GError*, gpointer) {
                     g_object_unref(closed);
                   }),
                   nullptr);
  g_dbus_connection_start_message_processing(connection);
}

gboolean on_incoming(GSocketService*, GSocketConnection* stream, GObject*, gpointer data) {
  auto& server = *static_cast<Server*>(data);
  auto* peer = new Peer{":1." + std::to_string(server.next_peer++), {}, server.guid.get()};
  // Held off until the filter is in place, so that the peer's Hello is answered by it.
  const auto flags =
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_SERVER |
                                        G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_REQUIRE_SAME_USER |
                                        G_DBUS_CONNECTION_FLAGS_DELAY_MESSAGE_PROCESSING);
  g_dbus_connection_new(G_IO_STREAM(stream), server.guid.get(), flags, nullptr, nullptr,
                        on_connection_ready, peer);
  return TRUE;
}

}  // namespace

std::optional<EmptyBus> EmptyBus::listen(const std::string& path) {
  const auto address = unix_socket_address(path);
  if (!address) return std::nullopt;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
      ::listen(fd, 8) != 0) {
    close(fd);
    return std::nullopt;
  }
  return EmptyBus(fd, path);
}

EmptyBus::EmptyBus(EmptyBus&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {
  other.path_.clear();
}

EmptyBus::~EmptyBus() {
  if (fd_ >= 0) close(fd_);
  if (!path_.empty()) unlink(path_.c_str());
}

void EmptyBus::serve() {
  if (fd_ < 0) return;
  GErrorPtr error;
  const GObjectPtr<GSocket> socket(g_socket_new_from_fd(fd_, out_error(error)));
  if (!socket) return;
  fd_ = -1;  // the socket owns it now
  auto server = std::make_unique<Server>(GObjectPtr<GSocketService>(g_socket_service_new()));
  if (!g_socket_listener_add_socket(G_SOCKET_LISTENER(server->service.get()), socket.get(), nullptr,
                                    nullptr))
    return;
  g_signal_connect(server->service.get(), "incoming", G_CALLBACK(on_incoming), server.get());
  g_socket_service_start(server->service.get());
  // Lives as long as the process: peers may connect until it ends.
  server.release();
}

}  // namespace kelvra::platform
