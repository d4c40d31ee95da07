#include "platform/gtk/navigation_policy.hpp"

#include "app/origin.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/process_environment.hpp"

namespace kelvra::platform {
namespace {

// The browser gets the environment as the session gave it, whatever this process's own came to
// hold (process_environment.cpp): its own GL, and the session's bus.
void open_externally(const char* uri) {
  GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  for (const auto& change : environment_changes()) {
    if (change.before)
      g_app_launch_context_setenv(context.get(), change.name.c_str(), change.before->c_str());
    else
      g_app_launch_context_unsetenv(context.get(), change.name.c_str());
  }
  if (session_bus_address().empty())
    g_app_launch_context_unsetenv(context.get(), "DBUS_SESSION_BUS_ADDRESS");
  else
    g_app_launch_context_setenv(context.get(), "DBUS_SESSION_BUS_ADDRESS",
                                session_bus_address().c_str());
  GErrorPtr error;
  if (!g_app_info_launch_default_for_uri(uri, context.get(), out_error(error))) {
    g_warning("could not open %s: %s", uri, error ? error->message : "unknown error");
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  try {
    // Other decisions, such as those on responses, get FALSE, which leaves them to WebKit's
    // default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    const auto& config = *static_cast<const app::HostConfig*>(data);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool own = uri && app::is_private_origin(uri, config);
    // A new window is refused even for an own address, and the test below does not open it outside
    // either, because that needs an address that is not own.
    if (own && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // The one window shows the page only; other places belong in the user's browser, and only
    // when the user asked for them.
    if (uri && !own && webkit_navigation_action_is_user_gesture(action) &&
        app::may_open_externally(uri, config)) {
      open_externally(uri);
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  } catch (...) {
    // An exception must not unwind into the C code that emitted the signal, so it ends as a
    // refusal.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
}

}  // namespace

void install_navigation_policy(WebKitWebView* view, const app::HostConfig& config) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy),
                   const_cast<app::HostConfig*>(&config));
}

}  // namespace kelvra::platform
