#include "platform/win32/web_view.hpp"

#include <utility>

#include "platform/win32/message_channel.hpp"
#include "platform/win32/scheme_handler.hpp"
#include "platform/win32/web_origin.hpp"

namespace kelvra::platform {
namespace {

// The SDK's convenience class for these options needs WRL, which MinGW-w64 does not have.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  EnvironmentOptions(std::wstring arguments, std::wstring language)
      : arguments_(std::move(arguments)), language_(std::move(language)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return get(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return put(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return get(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return put(language_, value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return get(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return put(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  static HRESULT get(const std::wstring& field, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = co_string(field);
    return *value ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT put(std::wstring& field, LPCWSTR value) {
    field = value ? value : L"";
    return S_OK;
  }

  std::wstring arguments_;
  std::wstring language_;
  // The runtime version this SDK was made for, as the SDK's own options class says.
  std::wstring target_version_ = KELVRA_WEBVIEW2_TARGET_VERSION;
  BOOL single_sign_on_ = FALSE;
};

bool ctrl_q(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  COREWEBVIEW2_KEY_EVENT_KIND kind;
  UINT key = 0;
  if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return false;
  return kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && key == 'Q' &&
         GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0;
}

}  // namespace

std::wstring user_ui_language() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return {};
  return name;
}

bool means_no_runtime(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
         result == HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED);
}

struct WebView::State {
  HWND window;
  const app::HostConfig& config;
  const assets::AssetHandler& assets;
  Seams seams;
  MessageChannel channel;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  bool failed = false;
  bool closed = false;

  State(HWND w, const app::HostConfig& c, channel::Router& router, const assets::AssetHandler& a,
        Seams s)
      : window(w), config(c), assets(a), seams(std::move(s)), channel(c, router) {}

  void fail(HRESULT result, const std::string& what) {
    if (failed || closed) return;
    failed = true;
    if (seams.failed) seams.failed(result, what);
  }

  void fit() {
    if (!controller) return;
    RECT client{};
    GetClientRect(window, &client);
    controller->put_Bounds(client);
  }

  HRESULT set_up(const std::shared_ptr<State>& self);
};

HRESULT WebView::State::set_up(const std::shared_ptr<State>& self) {
  HRESULT result = controller->get_CoreWebView2(&view);
  if (FAILED(result)) return result;
  ComPtr<ICoreWebView2Settings> settings;
  // A runtime without these settings still shows the page; nothing here depends on them.
  if (SUCCEEDED(view->get_Settings(&settings)) && settings) {
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
  }
  // Files dropped on the window stay with the host and never reach the page.
  ComPtr<ICoreWebView2Controller4> drops;
  if (config.windows.front().file_drop_enabled && SUCCEEDED(controller.As(&drops)))
    drops->put_AllowExternalDrop(FALSE);
  controller->put_IsVisible(TRUE);
  fit();
  EventRegistrationToken token;
  std::weak_ptr<State> weak = self;
  result = controller->add_AcceleratorKeyPressed(
      handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
          [weak](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            const auto state = weak.lock();
            if (state && ctrl_q(args)) {
              args->put_Handled(TRUE);
              if (state->seams.quit) state->seams.quit();
            }
            return S_OK;
          })
          .Get(),
      &token);
  if (SUCCEEDED(result))
    result = serve_private_origin(view.Get(), environment.Get(), config, assets);
  if (SUCCEEDED(result))
    result = install_navigation_policy(view.Get(), config, seams.open_externally);
  if (FAILED(result)) return result;
  // The start page loads only once the entry function is sure to be in it.
  return channel.install(view.Get(), [weak](HRESULT installed) {
    const auto state = weak.lock();
    if (!state || state->closed) return;
    if (FAILED(installed)) return state->fail(installed, "the page's entry function was refused");
    const std::wstring start =
        to_wide(web_origin(state->config) + state->config.windows.front().url);
    const HRESULT navigated = state->view->Navigate(start.c_str());
    if (FAILED(navigated)) state->fail(navigated, "the start page could not be loaded");
  });
}

WebView::WebView(HWND window, const app::HostConfig& config, channel::Router& router,
                 const assets::AssetHandler& assets, Seams seams)
    : state_(std::make_shared<State>(window, config, router, assets, std::move(seams))) {}

WebView::~WebView() { close(); }

HRESULT WebView::start(CreateEnvironment create, const WebViewOptions& options) {
  if (!create) return E_POINTER;
  const auto environment_options =
      make_com<EnvironmentOptions>(kBrowserArguments, options.language);
  std::weak_ptr<State> weak = state_;
  auto on_controller = [weak](HRESULT result, ICoreWebView2Controller* controller) {
    const auto state = weak.lock();
    if (!state || state->closed) {
      if (controller) controller->Close();
      return S_OK;
    }
    if (FAILED(result) || !controller) {
      state->fail(FAILED(result) ? result : E_FAIL, "the web view could not be created");
      return S_OK;
    }
    state->controller = controller;
    const HRESULT set_up = state->set_up(state);
    if (FAILED(set_up)) state->fail(set_up, "the web view could not be set up");
    return S_OK;
  };
  auto on_environment = [weak, on_controller](HRESULT result,
                                              ICoreWebView2Environment* environment) {
    const auto state = weak.lock();
    if (!state || state->closed) return S_OK;
    if (FAILED(result) || !environment) {
      state->fail(FAILED(result) ? result : E_FAIL,
                  "the WebView2 environment could not be created");
      return S_OK;
    }
    state->environment = environment;
    const HRESULT made = environment->CreateCoreWebView2Controller(
        state->window,
        handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(on_controller).Get());
    if (FAILED(made)) state->fail(made, "the web view could not be created");
    return S_OK;
  };
  const std::wstring data_dir = options.data_dir.wstring();
  return create(
      nullptr, data_dir.c_str(), environment_options.Get(),
      handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(on_environment).Get());
}

void WebView::fit_to_window() { state_->fit(); }

void WebView::window_moved() {
  if (state_->controller) state_->controller->NotifyParentWindowPositionChanged();
}

void WebView::focus() {
  if (state_->controller)
    state_->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebView::close() {
  State& state = *state_;
  if (state.closed) return;
  state.closed = true;
  state.channel.detach();
  if (state.controller) state.controller->Close();
  state.view.Reset();
  state.controller.Reset();
  state.environment.Reset();
}

void WebView::post_host_action(std::string_view action, std::int64_t at_ms) {
  if (!state_->closed) state_->channel.post_host_action(action, at_ms);
}

ICoreWebView2* WebView::view() const { return state_->view.Get(); }

}  // namespace kelvra::platform
