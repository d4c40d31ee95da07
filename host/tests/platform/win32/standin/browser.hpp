#pragma once
// The browser behind the stand-in runtime: a Chromium started for one environment, the DevTools
// connection to it, and the page target its one view drives. Everything here runs on the thread
// that created the environment (the shell's UI thread); the connection's answers and events are
// posted back to it, as the real runtime raises its events there.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/com.hpp"
#include "standin/devtools.hpp"

namespace kelvra::standin {

using platform::ComPtr;

// Runs `work` on the UI thread (the one that called ensure_ui_thread), from its message loop.
void post_to_ui(std::function<void()> work);
void ensure_ui_thread();

struct LaunchOptions {
  std::wstring user_data_folder;  // the shell's, a Windows path
  std::wstring language;
  std::wstring browser_arguments;  // verbatim, as the shell wrote them
};

// A list of event handlers with their registration tokens.
template <typename Handler>
class Event {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token);
  HRESULT remove(EventRegistrationToken token);
  std::vector<ComPtr<Handler>> handlers() const;

 private:
  std::vector<std::pair<std::int64_t, ComPtr<Handler>>> entries_;
};

EventRegistrationToken next_token();

template <typename Handler>
HRESULT Event<Handler>::add(Handler* handler, EventRegistrationToken* token) {
  if (!handler || !token) return E_POINTER;
  *token = next_token();
  entries_.emplace_back(token->value, handler);
  return S_OK;
}

template <typename Handler>
HRESULT Event<Handler>::remove(EventRegistrationToken token) {
  std::erase_if(entries_, [&](const auto& entry) { return entry.first == token.value; });
  return S_OK;
}

template <typename Handler>
std::vector<ComPtr<Handler>> Event<Handler>::handlers() const {
  std::vector<ComPtr<Handler>> copy;
  for (const auto& entry : entries_) copy.push_back(entry.second);
  return copy;
}

class Browser : public std::enable_shared_from_this<Browser> {
 public:
  using Answer = std::function<void(const Json& result, const std::string& error)>;

  explicit Browser(LaunchOptions options);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Starts Chromium; `connected` gets S_OK once its DevTools endpoint answers, or the failure.
  HRESULT launch(std::function<void(HRESULT)> connected);
  // Finds or opens the page target and attaches to it.
  void attach(std::function<void(HRESULT)> attached);
  // Ends Chromium (Browser.close) and the connection. Idempotent.
  void close();

  // A command to the browser, or to the attached page when `on_page`; `answer` runs on the UI
  // thread. Without a connection it answers the error "closed" (later, as any answer).
  void command(const std::string& method, Json params, bool on_page, Answer answer = {});

  // Events for the view; called on the UI thread.
  std::function<void(const Json& message)> on_page_event;
  std::function<void()> on_disconnected;  // the browser went away without close()

  bool closed() const { return closing_; }
  const std::string& session() const { return session_; }
  const std::string& target_id() const { return target_id_; }
  int window_id() const { return window_id_; }
  const std::string& version() const { return version_; }
  const std::string& user_agent() const { return user_agent_; }
  const LaunchOptions& options() const { return options_; }

 private:
  void connect_thread(std::wstring active_port_file, int fixed_port);
  void dispatch(const Json& message);

  LaunchOptions options_;
  std::shared_ptr<DevTools> devtools_;
  std::thread connector_;
  std::atomic<bool> stop_connecting_{false};
  std::function<void(HRESULT)> connected_;
  std::string session_;
  std::string target_id_;
  std::string version_;
  std::string user_agent_;
  int window_id_ = 0;
  bool closing_ = false;
};

// The Unix path wine gives a Windows path, or empty outside wine.
std::string unix_path(const std::wstring& windows_path);

}  // namespace kelvra::standin
