#pragma once
// A D-Bus message bus with nobody else on it, served by this process on a socket of its own: each
// peer that connects is alone there. It gets its unique name, owns whatever names it asks for,
// and every call to anyone else fails as a call to a missing service does. What a peer publishes
// there reaches no one and costs it no warning.
//
// The web processes are given this bus behind the session's (process_environment.cpp): WebKit
// publishes a media player of its own for the page's sounds, which ignores every command, and
// this keeps it off the desktop's media controls while the host's own player stays on the real bus.

#include <optional>
#include <string>

namespace kelvra::platform {

class EmptyBus {
 public:
  // Binds and listens on a Unix socket at `path` (an earlier one there is replaced). Plain
  // system calls and no thread, so that it can run while the process still has one thread.
  static std::optional<EmptyBus> listen(const std::string& path);

  EmptyBus(EmptyBus&& other) noexcept;
  EmptyBus& operator=(EmptyBus&&) = delete;
  ~EmptyBus();

  const std::string& path() const { return path_; }

  // Answers the peers that connect, on the thread default main context, from now until the
  // process ends. Those that connected before wait in the socket's queue until then. Once only.
  void serve();

 private:
  EmptyBus(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::string path_;
};

}  // namespace kelvra::platform
