#pragma once
// The page-to-host command channel on one web view.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/host_config.hpp"
#include "channel/router.hpp"
#include "platform/win32/com.hpp"

namespace kelvra::platform {

// The page sees only window.__kelvraInvoke, defined in its top frame before any page script.
// It posts the message's JSON text with window.chrome.webview.postMessage; the host takes only
// texts whose sender and top-level document are the private origin's, and answers each
// command exactly once with ExecuteScript.
class MessageChannel {
 public:
  MessageChannel(const app::HostConfig& config, channel::Router& router);
  ~MessageChannel();
  MessageChannel(const MessageChannel&) = delete;
  MessageChannel& operator=(const MessageChannel&) = delete;

  // Adds the entry function and the message handler; `installed` runs once the runtime has
  // taken the script, so that a navigation started there gets it.
  HRESULT install(ICoreWebView2* view, std::function<void(HRESULT)> installed);
  // Answers still in flight after this go nowhere.
  void detach();
  // Asks the page to run one of its actions (channel::host_action_script), while the view shows
  // the private origin.
  void post_host_action(std::string_view action);
  // Tells the page the desktop's news with its instant, on the same terms.
  void post_host_action(std::string_view action, std::int64_t at_ms);

  static const char* entry_script();

 private:
  // Runs `script` in the page while the view shows the private origin.
  void post_to_page(const std::string& script);
  struct Target;
  static void receive(const app::HostConfig& config, channel::Router& router,
                      const std::shared_ptr<Target>& target, ICoreWebView2* sender,
                      ICoreWebView2WebMessageReceivedEventArgs* args);

  const app::HostConfig& config_;
  channel::Router& router_;
  std::shared_ptr<Target> target_;
};

}  // namespace kelvra::platform
