// The stand-in's environment, controller and the loader's exports.

#include <filesystem>
#include <utility>

#include "standin/view.hpp"

namespace kelvra::standin {
namespace {

using platform::to_utf8;
using platform::to_wide;

class Controller final : public Object<ICoreWebView2Controller4> {
 public:
  Controller(std::shared_ptr<Browser> browser, HWND parent, ComPtr<View> view)
      : browser_(std::move(browser)), parent_(parent), view_(std::move(view)) {}

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
    if (!visible) return E_POINTER;
    *visible = visible_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    visible_ = visible ? TRUE : FALSE;
    place();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    if (!bounds) return E_POINTER;
    *bounds = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    bounds_ = bounds;
    place();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) override {
    if (!zoom) return E_POINTER;
    *zoom = zoom_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override {
    zoom_ = zoom;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* h,
                                                  EventRegistrationToken* t) override {
    return zoom_changed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken t) override {
    return zoom_changed_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override {
    zoom_ = zoom;
    return put_Bounds(bounds);
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
    browser_->command("Page.bringToFront", Json::object(), true);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return move_focus_requested_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken t) override {
    return move_focus_requested_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* h,
                                         EventRegistrationToken* t) override {
    return got_focus_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken t) override {
    return got_focus_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* h,
                                          EventRegistrationToken* t) override {
    return lost_focus_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken t) override {
    return lost_focus_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
      ICoreWebView2AcceleratorKeyPressedEventHandler* h, EventRegistrationToken* t) override {
    return accelerator_key_pressed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken t) override {
    return accelerator_key_pressed_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
    if (!parent) return E_POINTER;
    *parent = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override {
    parent_ = parent;
    place();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    place();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    browser_->close();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    if (!view) return E_POINTER;
    if (browser_->closed()) {
      *view = nullptr;
      return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    *view = view_.Get();
    view_->AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override {
    if (!color) return E_POINTER;
    *color = background_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override {
    background_ = color;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) override {
    if (!scale) return E_POINTER;
    *scale = scale_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) override {
    scale_ = scale;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = detect_scale_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) override {
    detect_scale_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(
      ICoreWebView2RasterizationScaleChangedEventHandler* h, EventRegistrationToken* t) override {
    return scale_changed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken t) override {
    return scale_changed_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* mode) override {
    if (!mode) return E_POINTER;
    *mode = bounds_mode_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE mode) override {
    bounds_mode_ = mode;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = external_drop_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
    external_drop_ = value;
    return S_OK;
  }

 private:
  bool implements(REFIID iid) const override {
    return iid == IID_ICoreWebView2Controller || iid == IID_ICoreWebView2Controller2 ||
           iid == IID_ICoreWebView2Controller3 || iid == IID_ICoreWebView2Controller4;
  }

  // Chromium's window goes where the view would be: over the parent's client area, in screen
  // coordinates (wine's are the X screen's).
  void place() {
    if (browser_->window_id() == 0 || browser_->closed()) return;
    if (!visible_) {
      browser_->command(
          "Browser.setWindowBounds",
          {{"windowId", browser_->window_id()}, {"bounds", {{"windowState", "minimized"}}}}, false);
      return;
    }
    POINT origin{bounds_.left, bounds_.top};
    if (parent_) ClientToScreen(parent_, &origin);
    const int width = bounds_.right - bounds_.left;
    const int height = bounds_.bottom - bounds_.top;
    browser_->command(
        "Browser.setWindowBounds",
        {{"windowId", browser_->window_id()}, {"bounds", {{"windowState", "normal"}}}}, false);
    if (width <= 0 || height <= 0) return;
    browser_->command(
        "Browser.setWindowBounds",
        {{"windowId", browser_->window_id()},
         {"bounds", {{"left", origin.x}, {"top", origin.y}, {"width", width}, {"height", height}}}},
        false);
  }

  std::shared_ptr<Browser> browser_;
  HWND parent_;
  ComPtr<View> view_;
  RECT bounds_{};
  BOOL visible_ = TRUE;
  double zoom_ = 1.0;
  double scale_ = 1.0;
  BOOL detect_scale_ = TRUE;
  BOOL external_drop_ = TRUE;
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
  COREWEBVIEW2_BOUNDS_MODE bounds_mode_ = COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS;
  // Kept and never raised (docs/windows.md).
  Event<ICoreWebView2ZoomFactorChangedEventHandler> zoom_changed_;
  Event<ICoreWebView2MoveFocusRequestedEventHandler> move_focus_requested_;
  Event<ICoreWebView2FocusChangedEventHandler> got_focus_;
  Event<ICoreWebView2FocusChangedEventHandler> lost_focus_;
  Event<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_key_pressed_;
  Event<ICoreWebView2RasterizationScaleChangedEventHandler> scale_changed_;
};

class Environment final : public Object<ICoreWebView2Environment> {
 public:
  explicit Environment(std::shared_ptr<Browser> browser) : browser_(std::move(browser)) {}

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    if (!done) return E_POINTER;
    // One browser per environment, and one view in it.
    if (controller_made_) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    if (browser_->closed()) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    controller_made_ = true;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(done);
    ComPtr<ICoreWebView2Environment> self(this);
    std::shared_ptr<Browser> browser = browser_;
    browser_->attach([browser, parent, handler, self](HRESULT attached) {
      if (FAILED(attached)) {
        handler->Invoke(attached, nullptr);
        return;
      }
      auto view = platform::make_com<View>(browser, self.Get());
      view->set_up([browser, parent, handler, view](HRESULT ready) {
        if (FAILED(ready)) {
          handler->Invoke(ready, nullptr);
          return;
        }
        auto controller = platform::make_com<Controller>(browser, parent, view);
        handler->Invoke(S_OK, controller.Get());
      });
    });
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    if (!response) return E_POINTER;
    *response = new Response(content, status, reason ? reason : L"",
                             parse_header_block(to_utf8(headers ? headers : L"")));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
    return give(browser_->version(), version);
  }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler* h, EventRegistrationToken* t) override {
    return new_version_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken t) override {
    return new_version_.remove(t);
  }

 private:
  bool implements(REFIID iid) const override { return iid == IID_ICoreWebView2Environment; }

  std::shared_ptr<Browser> browser_;
  bool controller_made_ = false;
  Event<ICoreWebView2NewBrowserVersionAvailableEventHandler> new_version_;
};

std::wstring read_option(
    ICoreWebView2EnvironmentOptions* options,
    HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*)) {
  if (!options) return {};
  LPWSTR raw = nullptr;
  const HRESULT result = (options->*getter)(&raw);
  const platform::CoString owned(raw);
  return SUCCEEDED(result) && owned ? std::wstring(owned.get()) : std::wstring();
}

// WebView2's default: "<program>.WebView2" beside the program.
std::wstring default_user_data_folder() {
  wchar_t self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return {};
  const std::filesystem::path program(self);
  return (program.parent_path() / (program.stem().wstring() + L".WebView2")).wstring();
}

}  // namespace

HRESULT give(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = platform::co_string(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT give(const std::string& utf8, LPWSTR* out) { return give(to_wide(utf8), out); }

HRESULT create_environment(PCWSTR, PCWSTR user_data_folder,
                           ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  if (!done) return E_POINTER;
  ensure_ui_thread();
  LaunchOptions launch;
  launch.user_data_folder = user_data_folder && *user_data_folder ? std::wstring(user_data_folder)
                                                                  : default_user_data_folder();
  launch.language = read_option(options, &ICoreWebView2EnvironmentOptions::get_Language);
  launch.browser_arguments =
      read_option(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
  auto browser = std::make_shared<Browser>(std::move(launch));
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(done);
  std::weak_ptr<Browser> weak = browser;
  // The environment holds the browser; until the completion hands it over, the callback does.
  auto keep = std::make_shared<std::shared_ptr<Browser>>(browser);
  const HRESULT launched = browser->launch([keep, handler](HRESULT connected) {
    const std::shared_ptr<Browser> browser = std::move(*keep);
    if (FAILED(connected)) {
      handler->Invoke(connected, nullptr);
      return;
    }
    ComPtr<ICoreWebView2Environment> environment;
    environment.Attach(new Environment(browser));
    handler->Invoke(S_OK, environment.Get());
  });
  if (FAILED(launched)) keep->reset();
  return launched;
}

}  // namespace kelvra::standin

extern "C" {

HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  try {
    return kelvra::standin::create_environment(browser_folder, user_data_folder, options, done);
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDAPICALLTYPE
CreateCoreWebView2Environment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, done);
}

}  // extern "C"
