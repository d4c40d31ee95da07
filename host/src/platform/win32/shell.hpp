#pragma once
// The window with its web view: what platform::run opens, apart from the process's own
// concerns (one instance, the message loop, the message boxes), so that tests can open it with
// a double of the WebView2 runtime.

#include <functional>
#include <memory>
#include <string>

#include "app/host_config.hpp"
#include "assets/asset_handler.hpp"
#include "channel/router.hpp"
#include "platform/win32/away_watch.hpp"
#include "platform/win32/media_keys.hpp"
#include "platform/win32/notification_icon.hpp"
#include "platform/win32/taskbar_progress.hpp"
#include "platform/win32/web_view.hpp"
#include "platform/win32/window.hpp"

namespace kelvra::platform {

struct ShellSeams {
  CreateEnvironment create_environment = nullptr;  // the loader's entry point, or a double
  ExternalOpener open_externally = open_with_shell;
  AwayWatcher::IdleClock idle_ms = last_input_idle_ms;
};

class Shell {
 public:
  // Runs on the UI thread when the web view cannot be made, while the window still stands;
  // the window is destroyed after it returns.
  using Failed = std::function<void(HWND window, HRESULT result, const std::string& what)>;

  Shell(const app::HostConfig& config, channel::Router& router, const assets::AssetHandler& assets,
        ShellSeams seams, Failed failed);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Creates and shows the window and starts the web view. False (with the window already
  // destroyed and `failed` called) when it cannot; posts WM_QUIT when the window goes.
  bool open(const WebViewOptions& options);

  HWND window() const { return window_; }
  WebView* web_view() const { return web_view_.get(); }
  // What the page's away commands reach while this window is open.
  AwayWatcher& away() { return away_; }
  // Whether the web view failed; the reason, as `failed` got it.
  bool failed() const { return failed_; }

 private:
  void fail(HRESULT result, const std::string& what);

  const app::HostConfig& config_;
  channel::Router& router_;
  const assets::AssetHandler& assets_;
  ShellSeams seams_;
  Failed on_failed_;
  WindowEvents events_;
  std::unique_ptr<WebView> web_view_;
  std::shared_ptr<NotificationIcon> icon_;  // the window's way back while hidden
  std::shared_ptr<TaskbarProgress> taskbar_;
  std::shared_ptr<MediaKeys> media_keys_;
  AwayWatcher away_;
  HWND window_ = nullptr;
  bool failed_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>();  // what posted work checks
};

}  // namespace kelvra::platform
