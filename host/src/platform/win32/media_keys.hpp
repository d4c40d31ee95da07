#pragma once
// The ambient mix on the system's media controls (the media keys and the media overlay), as
// the MPRIS player is on Linux: play and pause act on the mix, and the overlay shows the mix's
// title and the program's icon. Where the system has no such controls for the window (wine),
// there is nothing, and nothing is said.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/desktop_presence.hpp"
#include "app/host_config.hpp"
#include "platform/win32/media_transport.h"

namespace kelvra::platform {

inline constexpr const wchar_t* kMediaKeysWindowClass = L"app.kelvra.Kelvra.MediaKeys";
// What the controls post to the keys' window for a press (WPARAM: kelvra_media_button).
inline constexpr UINT kMediaPressedMessage = WM_APP + 1;

// Main thread only.
class MediaKeys {
 public:
  // `art`: the picture the overlay shows (PNG bytes), or empty.
  MediaKeys(const app::HostConfig& config, std::string art);
  ~MediaKeys();
  MediaKeys(const MediaKeys&) = delete;
  MediaKeys& operator=(const MediaKeys&) = delete;

  // Takes the controls of `main_window`; presses ask the page for its actions ("playSounds"...).
  void attach(HWND main_window, std::function<void(std::string_view action)> page_action);
  // The window is being destroyed: the controls go with it.
  void detach();
  void show(const app::DesktopPresence& presence);

  // Whether the system gave the window its controls.
  bool present() const { return media_ != nullptr; }
  // The window the presses arrive at.
  HWND window() const { return window_; }
  // A press of `button` (kelvra_media_button), as it arrives on the main thread.
  void pressed(WPARAM button);

 private:
  void apply();

  std::string product_name_;
  std::string art_;
  HWND window_ = nullptr;
  kelvra_media_transport* media_ = nullptr;
  std::function<void(std::string_view)> page_action_;
  app::DesktopPresence shown_;
  bool applied_ = false;  // whether the controls show `shown_`
};

// The process's one, with the program's icon as its picture, made by whichever asks first.
std::shared_ptr<MediaKeys> media_keys(const app::HostConfig& config);

}  // namespace kelvra::platform
