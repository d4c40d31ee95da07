#include "platform/win32/shell.hpp"

#include <utility>

#include "platform/win32/com.hpp"
#include "platform/win32/main_thread.hpp"

namespace kelvra::platform {

Shell::Shell(const app::HostConfig& config, channel::Router& router,
             const assets::AssetHandler& assets, ShellSeams seams, Failed failed)
    : config_(config),
      router_(router),
      assets_(assets),
      seams_(std::move(seams)),
      on_failed_(std::move(failed)),
      away_(
          [this](std::string_view news, std::int64_t at_ms) {
            if (web_view_) web_view_->post_host_action(news, at_ms);
          },
          seams_.idle_ms) {}

Shell::~Shell() {
  if (current_away_watcher() == &away_) set_current_away_watcher(nullptr);
  away_.attach(nullptr);
  if (web_view_) web_view_->close();
  if (window_) DestroyWindow(window_);
}

void Shell::fail(HRESULT result, const std::string& what) {
  if (failed_) return;
  failed_ = true;
  if (on_failed_) on_failed_(window_, result, what);
  if (web_view_) web_view_->close();
  if (window_) DestroyWindow(window_);
}

bool Shell::open(const WebViewOptions& options) {
  const app::WindowSettings& settings = config_.windows.front();
  events_.resized = [this] {
    if (web_view_) web_view_->fit_to_window();
  };
  events_.moved = [this] {
    if (web_view_) web_view_->window_moved();
  };
  events_.focused = [this] {
    if (web_view_) web_view_->focus();
  };
  events_.quit = [this] {
    if (window_) DestroyWindow(window_);
  };
  events_.closing = [this] { return icon_ && icon_->hide_on_close(); };
  events_.registered = [this](UINT message) {
    if (taskbar_ && message == taskbar_button_created_message()) taskbar_->button_created();
  };
  events_.locked = [this](bool on) { away_.locked(on); };
  events_.asleep = [this](bool on) { away_.asleep(on); };
  events_.idle_tick = [this] { away_.poll(); };
  events_.destroyed = [this] {
    away_.attach(nullptr);
    if (current_away_watcher() == &away_) set_current_away_watcher(nullptr);
    window_ = nullptr;
    if (icon_) icon_->detach();
    if (taskbar_) taskbar_->detach();
    if (media_keys_) media_keys_->detach();
    // The view lives in the window; answers still in flight go nowhere.
    if (web_view_) web_view_->close();
    PostQuitMessage(0);
  };
  window_ = make_window(to_wide(config_.identifier), settings, &events_);
  if (!window_) {
    fail(HRESULT_FROM_WIN32(GetLastError()), "the window could not be created");
    return false;
  }
  WebView::Seams view_seams;
  view_seams.open_externally = seams_.open_externally;
  view_seams.quit = events_.quit;
  // Reported from the runtime's callbacks: the message box waits for the message loop, out of
  // the runtime's call.
  view_seams.failed = [this, alive = std::weak_ptr<int>(alive_)](HRESULT result,
                                                                 const std::string& what) {
    post_to_main([this, alive, result, what] {
      if (alive.lock()) fail(result, what);
    });
  };
  web_view_ = std::make_unique<WebView>(window_, config_, router_, assets_, std::move(view_seams));
  taskbar_ = taskbar_progress();
  taskbar_->attach(window_);
  icon_ = notification_icon(config_);
  icon_->attach(window_, [this](std::string_view action) {
    if (web_view_) web_view_->post_host_action(action);
  });
  media_keys_ = media_keys(config_);
  media_keys_->attach(window_, [this](std::string_view action) {
    if (web_view_) web_view_->post_host_action(action);
  });
  away_.attach(window_);
  set_current_away_watcher(&away_);
  show_window(window_, settings);
  const HRESULT started = web_view_->start(seams_.create_environment, options);
  if (FAILED(started)) {
    fail(started, "the WebView2 environment could not be created");
    return false;
  }
  return true;
}

}  // namespace kelvra::platform
