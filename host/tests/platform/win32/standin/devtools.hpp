#pragma once
// A client of Chromium's DevTools protocol for programs under wine: Winsock TCP to 127.0.0.1, an
// HTTP GET, and a WebSocket (RFC 6455, text frames) carrying the protocol's JSON messages. One
// reader thread per connection hands every incoming message to a callback, in order.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace kelvra::standin {

using Json = nlohmann::json;

// The body of GET `path` on 127.0.0.1:`port` when the answer is 200, or nullopt.
std::optional<std::string> http_get(std::uint16_t port, const std::string& path);

std::string base64(const std::string& bytes);

// JSON text with each unpaired UTF-16 surrogate escape (\ud800) turned into \ufffd.
std::string replace_lone_surrogates(const std::string& json);

// A line in the file KELVRA_STANDIN_LOG names (nothing when unset): the start of every message
// either way, and the stand-in's own steps, for when a test needs to see what happened.
void trace(const char* direction, const std::string& text);

class WebSocket {
 public:
  // Opens ws://127.0.0.1:`port``path`; nullopt when the socket or the handshake fails.
  static std::unique_ptr<WebSocket> open(std::uint16_t port, const std::string& path);
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // Any thread; false once the connection is gone.
  bool send(const std::string& text);
  // The next whole text message; nullopt when the peer closed or the socket was shut.
  std::optional<std::string> receive();
  // Unblocks receive() for good.
  void shut();

 private:
  // A Winsock SOCKET, kept as its integer type so this header needs no Winsock headers.
  explicit WebSocket(std::uintptr_t socket) : socket_(socket) {}
  bool send_frame(unsigned opcode, const std::string& payload);
  bool read_exact(char* into, std::size_t size);

  std::uintptr_t socket_;
  std::mutex send_mutex_;
  std::string buffered_;  // bytes read past the handshake
};

// One DevTools connection: commands out with ids, answers and events in on the reader thread.
class DevTools {
 public:
  using Handler = std::function<void(const Json&)>;  // the whole message
  // `on_event` gets events and, after the last one, a message {"closed": true}. It and every
  // command's `done` run on the reader thread.
  DevTools(std::unique_ptr<WebSocket> socket, Handler on_event);
  ~DevTools();  // shuts the socket and joins the reader
  DevTools(const DevTools&) = delete;
  DevTools& operator=(const DevTools&) = delete;

  // Connects to the browser endpoint of a DevTools port.
  static std::unique_ptr<DevTools> connect(std::uint16_t port, const std::string& path,
                                           Handler on_event);

  // Sends a command; `done` gets its answer ({"result": …} or {"error": …}), or {"error":
  // {"message": "closed"}} when the connection ends first. False when it could not be sent.
  bool call(const std::string& method, Json params, const std::string& session, Handler done);
  // The same, waiting for the answer (not on the reader thread) for at most 90 s.
  Json call_and_wait(const std::string& method, Json params = Json::object(),
                     const std::string& session = {});

  bool closed() const;
  // Waits at most `milliseconds` for the peer to end the connection.
  bool wait_closed(int milliseconds);

 private:
  void read();

  std::unique_ptr<WebSocket> socket_;
  Handler on_event_;
  mutable std::mutex mutex_;
  std::condition_variable closed_changed_;
  std::map<std::int64_t, Handler> waiting_;  // guarded by mutex_
  std::int64_t next_id_ = 1;                 // guarded by mutex_
  bool closed_ = false;                      // guarded by mutex_
  std::thread reader_;
};

}  // namespace kelvra::standin
