#pragma once
// The WebView2 environment and the one view in the window.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/host_config.hpp"
#include "assets/asset_handler.hpp"
#include "channel/router.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/navigation_policy.hpp"

namespace kelvra::platform {

struct WebViewOptions {
  std::filesystem::path data_dir;  // the user-data folder: local storage lives under it
  std::wstring language;           // a BCP 47 tag; empty leaves the runtime's choice
};

// The browser arguments every environment gets. The phase-end cue starts from the timer, with no
// click before it.
inline constexpr const wchar_t* kBrowserArguments =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    L"--autoplay-policy=no-user-gesture-required";

// How often the environment is asked for, a little apart, before its failure is reported; a
// missing runtime is reported at once.
inline constexpr int kEnvironmentAttempts = 3;

// The user's default UI language as a locale name ("de-DE"); empty when it has none.
std::wstring user_ui_language();

// Whether `result` says that no WebView2 runtime is installed.
bool means_no_runtime(HRESULT result);

// Makes the environment and the controller on `window`, locks the browser down, serves the
// private origin, installs the entry function, the channel and the navigation policy, then loads
// the start page. The view fills the window's client area. A renderer that dies gets the page
// loaded again; a browser process that exits gets the view made again. UI thread only.
class WebView {
 public:
  struct Seams {
    ExternalOpener open_externally;
    std::function<void()> quit;  // Ctrl+Q inside the page
    // At most once, on the UI thread, when the view cannot be made (or made again) after start
    // returned.
    std::function<void(HRESULT, const std::string& what)> failed;
  };

  WebView(HWND window, const app::HostConfig& config, channel::Router& router,
          const assets::AssetHandler& assets, Seams seams);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // A failure here is the runtime's own answer that it is not installed (see
  // means_no_runtime); every other one goes to Seams::failed, after the attempts.
  HRESULT start(CreateEnvironment create, const WebViewOptions& options);

  // Follow the window: its client area, its position on screen, its focus.
  void fit_to_window();
  void window_moved();
  void focus();
  // Asks the page for one of its actions ("startTimer"...); nothing before the page is there.
  void post_host_action(std::string_view action);
  // Closes the view; answers still in flight go nowhere.
  void close();
  // The desktop's news for the page ("away", "back") with its instant in ms since the epoch.
  void post_host_action(std::string_view action, std::int64_t at_ms);

  ICoreWebView2* view() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kelvra::platform
