/*
 * Answers WebKit's automation signals with the one view that already exists. enable_automation
 * ties a heap-allocated Session to the context's "automation-started" signal. Each session that
 * starts is told the product's name and version, then gets a "create-web-view" handler that
 * returns the stored view through the same Session pointer.
 */
#include "platform/gtk/automation.hpp"

#include <cstdlib>
#include <string_view>

#include "platform/gtk/gobject_ptr.hpp"

namespace kelvra::platform {
namespace {

struct Session {
  WebKitWebView* view;
  const app::HostConfig* config;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Session*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto& config = *static_cast<Session*>(data)->config;
  GPtr<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  // WebDriver matches the session's browserName against this name.
  webkit_application_info_set_name(info.get(), config.product_name.c_str());
  webkit_application_info_set_version(info.get(), config.version.major, config.version.minor,
                                      config.version.patch);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

bool automation_requested() {
  const char* value = std::getenv("KELVRA_AUTOMATION");
  // Only the exact value "1" counts: unset, empty or "true" leaves automation off.
  return value && std::string_view(value) == "1";
}

void enable_automation(WebKitWebContext* context, WebKitWebView* view,
                       const app::HostConfig& config) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The closure owns the Session and deletes it when the handler goes; the "create-web-view"
  // handlers only borrow it.
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(on_automation_started), new Session{view, &config},
      [](gpointer p, GClosure*) { delete static_cast<Session*>(p); }, GConnectFlags{});
}

}  // namespace kelvra::platform
