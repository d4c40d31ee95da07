#pragma once
// The page-to-host command channel on one web view.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/host_config.hpp"
#include "channel/router.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace kelvra::platform {

// The page sees only window.__kelvraInvoke. It hands the message's JSON text to a script in an
// isolated world, which alone can reach the script message handler; so neither the page's own
// scripts nor any frame can post to the host except through that function, in the top frame.
class MessageChannel {
 public:
  MessageChannel(const app::HostConfig& config, channel::Router& router);
  ~MessageChannel();
  MessageChannel(const MessageChannel&) = delete;
  MessageChannel& operator=(const MessageChannel&) = delete;

  // Installs the scripts and the handler; call before the view loads anything.
  void install(WebKitUserContentManager* manager);
  // The view whose page receives the answers. Forgotten when the view is destroyed.
  void attach(WebKitWebView* view);
  // Asks the page to run one of its actions (channel::host_action_script), in the top frame and
  // only while it shows the private origin; without a page nothing happens.
  void post_host_action(std::string_view action);
  // The same for the desktop's news of an instant (channel::host_action_script with `at_ms`).
  void post_host_action(std::string_view action, std::int64_t at_ms);
  // Hands the page a value set from outside (channel::host_value_script), as post_host_action.
  void post_host_value(std::string_view name, const channel::Json& value);

 private:
  // Runs `script` in the page's top frame while it shows the private origin.
  void post_to_page(const std::string& script);
  struct Target;
  static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                         gpointer self);
  void receive(const char* text);

  const app::HostConfig& config_;
  channel::Router& router_;
  GObjectPtr<WebKitUserContentManager> manager_;
  gulong handler_id_ = 0;
  std::shared_ptr<Target> target_;
};

}  // namespace kelvra::platform
