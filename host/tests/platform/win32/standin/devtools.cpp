// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include "standin/devtools.hpp"

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <utility>

namespace kelvra::standin {
namespace {

struct Winsock {
  bool ready = false;
  Winsock() {
    WSADATA data;
    ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
};

bool winsock_ready() {
  static const Winsock winsock;
  return winsock.ready;
}

void receive_timeout(SOCKET socket, DWORD milliseconds) {
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&milliseconds),
             sizeof milliseconds);
}

SOCKET connect_local(std::uint16_t port) {
  if (!winsock_ready()) return INVALID_SOCKET;
  SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) return socket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(socket);
    return INVALID_SOCKET;
  }
  // Until the handshake is done a peer that accepted and never answers must not hold the
  // caller for good (WebSocket::open lifts this for the connection's life).
  receive_timeout(socket, 15000);
  // Answers are small and wait on each other; Nagle's delay would stall every round trip.
  BOOL no_delay = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
             sizeof no_delay);
  return socket;
}

bool send_all(SOCKET socket, const char* data, std::size_t size) {
  while (size > 0) {
    const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
    const int sent = ::send(socket, data, chunk, 0);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Reads until the blank line that ends the head; what came after it stays in `rest`.
std::optional<std::string> read_head(SOCKET socket, std::string& rest) {
  std::string bytes;
  char buffer[4096];
  while (bytes.find("\r\n\r\n") == std::string::npos) {
    const int got = ::recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0 || bytes.size() > (1 << 16)) return std::nullopt;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  const std::size_t end = bytes.find("\r\n\r\n") + 4;
  rest = bytes.substr(end);
  return bytes.substr(0, end);
}

std::string random_bytes(std::size_t count) {
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xff);
  return bytes;
}

}  // namespace

void trace(const char* direction, const std::string& text) {
  static std::mutex mutex;
  static FILE* file = [] {
    const wchar_t* path = _wgetenv(L"KELVRA_STANDIN_LOG");
    return path ? _wfopen(path, L"a") : nullptr;
  }();
  if (!file) return;
  std::lock_guard lock(mutex);
  std::fprintf(file, "%s %.400s\n", direction, text.c_str());
  std::fflush(file);
}

std::string replace_lone_surrogates(const std::string& json) {
  auto code_at = [&](std::size_t at) -> long {
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return -1;
    const std::string digits = json.substr(at + 2, 4);
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return -1;
    return std::strtol(digits.c_str(), nullptr, 16);
  };
  std::string out;
  out.reserve(json.size());
  for (std::size_t at = 0; at < json.size();) {
    if (json[at] != '\\' || at + 1 >= json.size()) {
      out += json[at++];
      continue;
    }
    const long code = code_at(at);
    if (code < 0) {  // another escape: kept whole, so "\\u" is never taken for one
      out.append(json, at, 2);
      at += 2;
      continue;
    }
    if (code >= 0xd800 && code <= 0xdbff) {
      const long next = code_at(at + 6);
      if (next >= 0xdc00 && next <= 0xdfff) {
        out.append(json, at, 12);
        at += 12;
        continue;
      }
    }
    out += (code >= 0xd800 && code <= 0xdfff) ? std::string("\\ufffd") : json.substr(at, 6);
    at += 6;
  }
  return out;
}

std::string base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 2 < bytes.size(); at += 3) {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    const auto c = static_cast<unsigned char>(bytes[at + 2]);
    out += kDigits[a >> 2];
    out += kDigits[((a & 3) << 4) | (b >> 4)];
    out += kDigits[((b & 15) << 2) | (c >> 6)];
    out += kDigits[c & 63];
  }
  if (at < bytes.size()) {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const unsigned b = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0;
    out += kDigits[a >> 2];
    out += kDigits[((a & 3) << 4) | (b >> 4)];
    out += at + 1 < bytes.size() ? kDigits[(b & 15) << 2] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> http_get(std::uint16_t port, const std::string& path) {
  const SOCKET socket = connect_local(port);
  if (socket == INVALID_SOCKET) return std::nullopt;
  const std::string request = "GET " + path +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n";
  std::string rest;
  std::optional<std::string> head;
  if (send_all(socket, request.data(), request.size())) head = read_head(socket, rest);
  if (head) {
    // Chromium keeps the connection open after its answer, so the body ends at its length.
    std::string lower = *head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t field = lower.find("\r\ncontent-length:");
    const std::size_t length =
        field == std::string::npos ? 0 : std::strtoul(lower.c_str() + field + 17, nullptr, 10);
    char buffer[4096];
    while (rest.size() < length) {
      const int got = ::recv(socket, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      rest.append(buffer, static_cast<std::size_t>(got));
    }
    if (rest.size() < length) head.reset();
  }
  closesocket(socket);
  if (!head || head->rfind("HTTP/1.1 200", 0) != 0) return std::nullopt;
  return rest;
}

std::unique_ptr<WebSocket> WebSocket::open(std::uint16_t port, const std::string& path) {
  const SOCKET socket = connect_local(port);
  if (socket == INVALID_SOCKET) return nullptr;
  std::unique_ptr<WebSocket> connection(new WebSocket(static_cast<std::uintptr_t>(socket)));
  // No Origin header: Chromium refuses DevTools connections that name an origin it was not
  // told to allow.
  const std::string request = "GET " + path +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: " +
                              base64(random_bytes(16)) + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  if (!send_all(socket, request.data(), request.size())) return nullptr;
  const auto head = read_head(socket, connection->buffered_);
  if (!head || head->rfind("HTTP/1.1 101", 0) != 0) return nullptr;
  receive_timeout(socket, 0);
  return connection;
}

WebSocket::~WebSocket() {
  shut();
  closesocket(socket_);
}

void WebSocket::shut() { shutdown(socket_, SD_BOTH); }

bool WebSocket::send(const std::string& text) { return send_frame(0x1, text); }

bool WebSocket::send_frame(unsigned opcode, const std::string& payload) {
  // A client masks every frame (RFC 6455 5.3).
  std::string frame;
  frame += static_cast<char>(0x80 | opcode);
  const std::size_t size = payload.size();
  if (size < 126) {
    frame += static_cast<char>(0x80 | size);
  } else if (size <= 0xffff) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(size >> 8);
    frame += static_cast<char>(size & 0xff);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8)
      frame += static_cast<char>((static_cast<std::uint64_t>(size) >> shift) & 0xff);
  }
  const std::string mask = random_bytes(4);
  frame += mask;
  const std::size_t start = frame.size();
  frame += payload;
  for (std::size_t i = 0; i < size; ++i) frame[start + i] ^= mask[i % 4];
  std::lock_guard lock(send_mutex_);
  return send_all(socket_, frame.data(), frame.size());
}

bool WebSocket::read_exact(char* into, std::size_t size) {
  const std::size_t from_buffer = std::min(size, buffered_.size());
  std::copy_n(buffered_.begin(), from_buffer, into);
  buffered_.erase(0, from_buffer);
  into += from_buffer;
  size -= from_buffer;
  while (size > 0) {
    const int got =
        ::recv(socket_, into, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<std::string> WebSocket::receive() {
  std::string message;
  while (true) {
    unsigned char head[2];
    if (!read_exact(reinterpret_cast<char*>(head), 2)) return std::nullopt;
    const bool final = (head[0] & 0x80) != 0;
    const unsigned opcode = head[0] & 0x0f;
    std::uint64_t size = head[1] & 0x7f;
    if (size >= 126) {
      unsigned char extended[8];
      const std::size_t count = size == 126 ? 2 : 8;
      if (!read_exact(reinterpret_cast<char*>(extended), count)) return std::nullopt;
      size = 0;
      for (std::size_t i = 0; i < count; ++i) size = (size << 8) | extended[i];
    }
    char mask[4] = {};
    const bool masked = (head[1] & 0x80) != 0;
    if (masked && !read_exact(mask, 4)) return std::nullopt;
    std::string payload(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !read_exact(payload.data(), payload.size())) return std::nullopt;
    if (masked)
      for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i % 4];
    if (opcode == 0x8) {  // close: answer it, and the connection is done
      send_frame(0x8, payload.substr(0, 2));
      return std::nullopt;
    }
    if (opcode == 0x9) {
      send_frame(0xA, payload);
      continue;
    }
    if (opcode == 0xA) continue;
    message += payload;
    if (final) return message;
  }
}

DevTools::DevTools(std::unique_ptr<WebSocket> socket, Handler on_event)
    : socket_(std::move(socket)), on_event_(std::move(on_event)) {
  reader_ = std::thread([this] { read(); });
}

DevTools::~DevTools() {
  socket_->shut();
  if (reader_.joinable()) reader_.join();
}

std::unique_ptr<DevTools> DevTools::connect(std::uint16_t port, const std::string& path,
                                            Handler on_event) {
  auto socket = WebSocket::open(port, path);
  if (!socket) return nullptr;
  return std::make_unique<DevTools>(std::move(socket), std::move(on_event));
}

bool DevTools::call(const std::string& method, Json params, const std::string& session,
                    Handler done) {
  Json message = {{"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    message["id"] = next_id_;
    waiting_[next_id_++] = std::move(done);
  }
  // Replacement characters rather than an exception for text that is not UTF-8.
  const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  trace(">", text);
  return socket_->send(text);
}

Json DevTools::call_and_wait(const std::string& method, Json params, const std::string& session) {
  auto answer = std::make_shared<std::promise<Json>>();
  auto future = answer->get_future();
  if (!call(method, std::move(params), session,
            [answer](const Json& message) { answer->set_value(message); }))
    return Json{{"error", {{"message", "closed"}}}};
  // A test's bound: an answer that never comes fails the call rather than the whole run.
  if (future.wait_for(std::chrono::seconds(90)) != std::future_status::ready)
    return Json{{"error", {{"message", "no answer in 90 s"}}}};
  return future.get();
}

bool DevTools::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool DevTools::wait_closed(int milliseconds) {
  std::unique_lock lock(mutex_);
  return closed_changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return closed_; });
}

void DevTools::read() {
  while (auto text = socket_->receive()) {
    trace("<", *text);
    Json message = Json::parse(*text, nullptr, false);
    // Chromium passes a page's lone UTF-16 surrogates on as \ud800 escapes, which nlohmann
    // refuses; they become U+FFFD, as the host's own UTF-16 conversion makes them.
    if (message.is_discarded())
      message = Json::parse(replace_lone_surrogates(*text), nullptr, false);
    if (message.is_discarded()) {
      // Still unreadable: an answer has to reach its caller all the same, and its id comes first.
      std::int64_t id = 0;
      if (std::sscanf(text->c_str(), "{\"id\":%lld,", &id) != 1) continue;
      message = Json{{"id", id}, {"error", {{"message", "an answer that is not valid JSON"}}}};
    }
    if (!message.is_object()) continue;
    if (message.contains("id") && message["id"].is_number_integer()) {
      Handler done;
      {
        std::lock_guard lock(mutex_);
        const auto found = waiting_.find(message["id"].get<std::int64_t>());
        if (found == waiting_.end()) continue;
        done = std::move(found->second);
        waiting_.erase(found);
      }
      if (done) done(message);
    } else if (on_event_) {
      on_event_(message);
    }
  }
  std::map<std::int64_t, Handler> left;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    left.swap(waiting_);
  }
  closed_changed_.notify_all();
  const Json gone = {{"error", {{"message", "closed"}}}};
  for (auto& [id, done] : left)
    if (done) done(gone);
  if (on_event_) on_event_(Json{{"closed", true}});
}

}  // namespace kelvra::standin
