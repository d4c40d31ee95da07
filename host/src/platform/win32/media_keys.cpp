#include "platform/win32/media_keys.hpp"

#include <utility>

#include "platform/win32/com.hpp"

namespace kelvra::platform {
namespace {

// The overlay's picture in kelvra.exe's resources (windows/kelvra.rc.in).
constexpr const wchar_t* kArtResource = L"MEDIA_ART";

LRESULT CALLBACK keys_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* keys = reinterpret_cast<MediaKeys*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (keys && message == kMediaPressedMessage) {
    try {
      keys->pressed(wparam);
    } catch (...) {
      // Nothing unwinds into the window manager.
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

std::string resource_art() {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, kArtResource, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return {};
  return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

}  // namespace

MediaKeys::MediaKeys(const app::HostConfig& config, std::string art)
    : product_name_(config.product_name), art_(std::move(art)) {}

MediaKeys::~MediaKeys() { detach(); }

void MediaKeys::attach(HWND main_window, std::function<void(std::string_view action)> page_action) {
  detach();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = keys_procedure;
  type.hInstance = instance;
  type.lpszClassName = kMediaKeysWindowClass;
  RegisterClassExW(&type);  // fails harmlessly once the class exists
  window_ = CreateWindowExW(0, kMediaKeysWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            instance, nullptr);
  if (!window_) return;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The system posts presses to the window, never to this object: a press in flight while the
  // controls close goes nowhere.
  if (FAILED(kelvra_media_open(main_window, {window_, kMediaPressedMessage}, &media_))) {
    media_ = nullptr;
    DestroyWindow(window_);
    window_ = nullptr;
    return;
  }
  page_action_ = std::move(page_action);
  applied_ = false;
  apply();
}

void MediaKeys::detach() {
  kelvra_media_close(media_);
  media_ = nullptr;
  page_action_ = nullptr;
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
}

void MediaKeys::show(const app::DesktopPresence& presence) {
  if (applied_ && presence.sounds == shown_.sounds &&
      presence.sounds_playing == shown_.sounds_playing)
    return;
  shown_ = presence;
  applied_ = false;
  apply();
}

void MediaKeys::apply() {
  if (!media_ || applied_) return;
  const kelvra_media_status status = shown_.sounds.empty()   ? KELVRA_MEDIA_STOPPED
                                     : shown_.sounds_playing ? KELVRA_MEDIA_PLAYING
                                                             : KELVRA_MEDIA_PAUSED;
  const std::wstring title = to_wide(app::mix_title(shown_.sounds, product_name_));
  const std::wstring artist = to_wide(product_name_);
  // A failed show is tried again with the next presence, whatever it changed.
  applied_ = SUCCEEDED(kelvra_media_show(media_, status, title.c_str(), artist.c_str(),
                                         art_.empty() ? nullptr : art_.data(),
                                         static_cast<unsigned>(art_.size())));
}

void MediaKeys::pressed(WPARAM button) {
  if (!page_action_) return;
  // The same rules as the menu's: play a mix that is there, pause one that plays.
  if (button == KELVRA_MEDIA_PLAY && !shown_.sounds.empty() && !shown_.sounds_playing)
    page_action_("playSounds");
  else if (button == KELVRA_MEDIA_PAUSE && shown_.sounds_playing)
    page_action_("pauseSounds");
}

std::shared_ptr<MediaKeys> media_keys(const app::HostConfig& config) {
  static std::weak_ptr<MediaKeys> made;
  std::shared_ptr<MediaKeys> keys = made.lock();
  if (!keys) {
    keys = std::make_shared<MediaKeys>(config, resource_art());
    made = keys;
  }
  return keys;
}

}  // namespace kelvra::platform
