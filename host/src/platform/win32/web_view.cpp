#include "platform/win32/web_view.hpp"

#include <map>
#include <utility>

#include "app/view_recovery.hpp"
#include "platform/win32/main_thread.hpp"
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

// Work for this thread's message loop after `delay` milliseconds. A thread timer's procedure
// gets no context of its own, so the work waits here under the timer's id.
void run_later(UINT delay, std::function<void()> work) {
  static std::map<UINT_PTR, std::function<void()>> waiting;
  const UINT_PTR id = SetTimer(nullptr, 0, delay, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    const auto found = waiting.find(id);
    if (found == waiting.end()) return;
    const std::function<void()> due = std::move(found->second);
    waiting.erase(found);
    try {
      due();
    } catch (...) {
    }
  });
  if (id != 0) {
    waiting[id] = std::move(work);
  } else {
    post_to_main(std::move(work));
  }
}

// A page of our own needs none of the browser around it: reloads and other browser keys would
// drop a running pomodoro, and nothing the user types is for autofill or a password store. A
// runtime that refuses any of this does not show the page unlocked.
HRESULT lock_down(ICoreWebView2* view) {
  ComPtr<ICoreWebView2Settings> base;
  HRESULT result = view->get_Settings(&base);
  if (SUCCEEDED(result) && !base) result = E_NOINTERFACE;
  ComPtr<ICoreWebView2Settings5> settings;  // 3: browser keys, 4: autofill, 5: pinch zoom
  if (SUCCEEDED(result)) result = base.As(&settings);
  if (FAILED(result)) return result;
  for (const HRESULT set : {
           settings->put_AreDevToolsEnabled(FALSE),
           settings->put_IsStatusBarEnabled(FALSE),
           settings->put_AreHostObjectsAllowed(FALSE),
           settings->put_AreDefaultContextMenusEnabled(FALSE),
           settings->put_IsZoomControlEnabled(FALSE),
           settings->put_AreBrowserAcceleratorKeysEnabled(FALSE),
           settings->put_IsGeneralAutofillEnabled(FALSE),
           settings->put_IsPasswordAutosaveEnabled(FALSE),
           settings->put_IsPinchZoomEnabled(FALSE),
       }) {
    if (FAILED(set)) return set;
  }
  return S_OK;
}

// The page asks for no permission (notifications go through the host), and its exports are
// saved by the host: a prompt or a download could only come from something that is not ours.
HRESULT refuse_permissions_and_downloads(ICoreWebView2* view) {
  EventRegistrationToken token;
  HRESULT result = view->add_PermissionRequested(
      handler<ICoreWebView2PermissionRequestedEventHandler>(
          [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
            return args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
          })
          .Get(),
      &token);
  ComPtr<ICoreWebView2_4> downloads;
  if (SUCCEEDED(result)) result = ComPtr<ICoreWebView2>(view).As(&downloads);
  if (FAILED(result)) return result;
  return downloads->add_DownloadStarting(
      handler<ICoreWebView2DownloadStartingEventHandler>(
          [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
            args->put_Handled(TRUE);
            return args->put_Cancel(TRUE);
          })
          .Get(),
      &token);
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
  CreateEnvironment create = nullptr;
  WebViewOptions options;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  int attempts = 0;        // of the environment now being made
  bool recovered = false;  // the next start page tells the user the page was loaded again
  app::RecoveryLimit recoveries;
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

  HRESULT create_environment(const std::shared_ptr<State>& self);
  void environment_failed(const std::shared_ptr<State>& self, HRESULT result);
  void controller_created(const std::shared_ptr<State>& self, ICoreWebView2Controller* made);
  HRESULT set_up(const std::shared_ptr<State>& self, std::string& what);
  void load_start_page();
  void process_failed(const std::shared_ptr<State>& self, COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void drop_view();
};

HRESULT WebView::State::create_environment(const std::shared_ptr<State>& self) {
  ++attempts;
  const auto environment_options =
      make_com<EnvironmentOptions>(kBrowserArguments, options.language);
  std::weak_ptr<State> weak = self;
  auto on_environment = [weak](HRESULT result, ICoreWebView2Environment* made) {
    const auto state = weak.lock();
    if (!state || state->closed) return S_OK;
    if (FAILED(result) || !made) {
      state->environment_failed(state, FAILED(result) ? result : E_FAIL);
      return S_OK;
    }
    state->environment = made;
    const HRESULT asked = made->CreateCoreWebView2Controller(
        state->window, handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                           [weak](HRESULT created, ICoreWebView2Controller* controller) {
                             const auto state = weak.lock();
                             if (!state || state->closed) {
                               if (controller) controller->Close();
                             } else if (FAILED(created) || !controller) {
                               state->fail(FAILED(created) ? created : E_FAIL,
                                           "the web view could not be created");
                             } else {
                               state->controller_created(state, controller);
                             }
                             return S_OK;
                           })
                           .Get());
    if (FAILED(asked)) state->fail(asked, "the web view could not be created");
    return S_OK;
  };
  const std::wstring data_dir = options.data_dir.wstring();
  return create(
      nullptr, data_dir.c_str(), environment_options.Get(),
      handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(on_environment).Get());
}

// A runtime being updated, or a previous instance still letting go of the user-data folder,
// refuses for a moment only.
void WebView::State::environment_failed(const std::shared_ptr<State>& self, HRESULT result) {
  if (means_no_runtime(result) || attempts >= kEnvironmentAttempts)
    return fail(result, "the WebView2 environment could not be created");
  std::weak_ptr<State> weak = self;
  run_later(250 * static_cast<UINT>(attempts), [weak] {
    const auto state = weak.lock();
    if (!state || state->closed || state->failed) return;
    const HRESULT asked = state->create_environment(state);
    if (FAILED(asked)) state->environment_failed(state, asked);
  });
}

void WebView::State::controller_created(const std::shared_ptr<State>& self,
                                        ICoreWebView2Controller* made) {
  controller = made;
  std::string what = "the web view could not be set up";
  const HRESULT result = set_up(self, what);
  if (FAILED(result)) fail(result, what);
}

HRESULT WebView::State::set_up(const std::shared_ptr<State>& self, std::string& what) {
  HRESULT result = controller->get_CoreWebView2(&view);
  if (FAILED(result)) return result;
  result = lock_down(view.Get());
  if (FAILED(result)) {
    what = "the web view's browser features could not be turned off";
    return result;
  }
  result = refuse_permissions_and_downloads(view.Get());
  if (FAILED(result)) {
    what = "the web view's permission requests and downloads could not be refused";
    return result;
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
    result = view->add_ProcessFailed(
        handler<ICoreWebView2ProcessFailedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
              COREWEBVIEW2_PROCESS_FAILED_KIND kind;
              if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
              // Out of the runtime's call: recovering closes the controller that called.
              post_to_main([weak, kind] {
                if (const auto state = weak.lock()) state->process_failed(state, kind);
              });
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
    state->load_start_page();
  });
}

void WebView::State::load_start_page() {
  if (!view) return;
  std::string start = web_origin(config) + config.windows.front().url;
  if (recovered) start = app::recovered_address(start);
  recovered = false;
  const HRESULT navigated = view->Navigate(to_wide(start).c_str());
  if (FAILED(navigated)) fail(navigated, "the start page could not be loaded");
}

// A dead renderer leaves an error page in the view; an exited browser process takes the
// environment and every view with it. The page keeps its settings and the chosen task in local
// storage, and the mark in its address has it tell the user what happened.
void WebView::State::process_failed(const std::shared_ptr<State>& self,
                                    COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (closed || failed) return;
  const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  const bool renderer = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                        kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
  // Other processes (GPU, utility, a frame's renderer) the runtime starts again by itself.
  if (!browser && !renderer) return;
  if (!recoveries.allow(app::RecoveryLimit::Clock::now()))
    return fail(E_FAIL, browser ? "the browser process of the web view exited too often"
                                : "the page's renderer failed too often");
  recovered = true;
  if (!browser) return load_start_page();
  drop_view();
  attempts = 0;
  const HRESULT asked = create_environment(self);
  if (FAILED(asked)) environment_failed(self, asked);
}

void WebView::State::drop_view() {
  channel.detach();
  if (controller) controller->Close();
  view.Reset();
  controller.Reset();
  environment.Reset();
}

WebView::WebView(HWND window, const app::HostConfig& config, channel::Router& router,
                 const assets::AssetHandler& assets, Seams seams)
    : state_(std::make_shared<State>(window, config, router, assets, std::move(seams))) {}

WebView::~WebView() { close(); }

HRESULT WebView::start(CreateEnvironment create, const WebViewOptions& options) {
  if (!create) return E_POINTER;
  state_->create = create;
  state_->options = options;
  const HRESULT result = state_->create_environment(state_);
  if (FAILED(result)) {
    if (means_no_runtime(result)) return result;
    state_->environment_failed(state_, result);
  }
  return S_OK;
}

void WebView::fit_to_window() { state_->fit(); }

void WebView::window_moved() {
  if (state_->controller) state_->controller->NotifyParentWindowPositionChanged();
}

void WebView::focus() {
  if (state_->controller)
    state_->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebView::post_host_action(std::string_view action) {
  if (!state_->closed) state_->channel.post_host_action(action);
}

void WebView::close() {
  State& state = *state_;
  if (state.closed) return;
  state.closed = true;
  state.drop_view();
}

void WebView::post_host_action(std::string_view action, std::int64_t at_ms) {
  if (!state_->closed) state_->channel.post_host_action(action, at_ms);
}

ICoreWebView2* WebView::view() const { return state_->view.Get(); }

}  // namespace kelvra::platform
