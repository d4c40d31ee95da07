#include "platform/win32/navigation_policy.hpp"

#include <shellapi.h>

#include <utility>

#include "app/origin.hpp"
#include "platform/win32/web_origin.hpp"

namespace kelvra::platform {
namespace {

struct Policy {
  const app::HostConfig& config;
  ExternalOpener open;

  // Whether the view may go to `uri`; other places belong in the user's browser, and only when
  // the user asked for them.
  bool decide(const std::string& uri, BOOL user_initiated) const {
    if (is_web_origin(uri, config)) return true;
    if (user_initiated && open && app::may_open_externally(uri, config)) open(uri);
    return false;
  }
};

}  // namespace

void open_with_shell(const std::string& uri) {
  const std::wstring wide = to_wide(uri);
  ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

HRESULT install_navigation_policy(ICoreWebView2* view, const app::HostConfig& config,
                                  ExternalOpener open) {
  auto policy = std::make_shared<Policy>(Policy{config, std::move(open)});
  auto on_navigation = [policy](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
    const std::string uri = get_utf8([&](LPWSTR* out) { return args->get_Uri(out); });
    BOOL user = FALSE;
    args->get_IsUserInitiated(&user);
    if (!policy->decide(uri, user)) args->put_Cancel(TRUE);
    return S_OK;
  };
  EventRegistrationToken token;
  HRESULT result = view->add_NavigationStarting(
      handler<ICoreWebView2NavigationStartingEventHandler>(on_navigation).Get(), &token);
  if (SUCCEEDED(result))
    result = view->add_FrameNavigationStarting(
        handler<ICoreWebView2NavigationStartingEventHandler>(on_navigation).Get(), &token);
  if (FAILED(result)) return result;
  // Handled without a NewWindow: window.open answers null and nothing opens.
  return view->add_NewWindowRequested(
      handler<ICoreWebView2NewWindowRequestedEventHandler>(
          [policy](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            const std::string uri = get_utf8([&](LPWSTR* out) { return args->get_Uri(out); });
            BOOL user = FALSE;
            args->get_IsUserInitiated(&user);
            if (!is_web_origin(uri, policy->config)) policy->decide(uri, user);
            args->put_Handled(TRUE);
            return S_OK;
          })
          .Get(),
      &token);
}

}  // namespace kelvra::platform
