#include "platform/win32/fake_webview2.hpp"

#include <chrono>
#include <string_view>
#include <thread>
#include <utility>

namespace kelvra::platform::testing {
namespace {

FakeRuntime* current = nullptr;

// The bytes of a stream the shell handed over.
std::string read_stream(IStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  char buffer[4096];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) bytes.append(buffer, got);
  return bytes;
}

// "Name: value\r\n" lines.
std::map<std::string, std::string> parse_headers(const std::string& block) {
  std::map<std::string, std::string> headers;
  std::size_t at = 0;
  while (at < block.size()) {
    const std::size_t end = block.find("\r\n", at);
    const std::string line =
        block.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos) headers[line.substr(0, colon)] = line.substr(colon + 2);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return headers;
}

HRESULT give(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = co_string(text);
  return S_OK;
}

// QueryInterface for an object implementing the last of a chain of interfaces, each of which
// derives from the one before (ICoreWebView2_4 from _3, from _2, from ICoreWebView2).
template <typename Last, typename... Earlier>
class ComChain : public ComObject<Last> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out && ((iid == __uuidof(Earlier)) || ...)) {
      *out = static_cast<Last*>(this);
      this->AddRef();
      return S_OK;
    }
    return ComObject<Last>::QueryInterface(iid, out);
  }
};

// "*" stands for any run of characters, as in the runtime's resource filters.
bool matches(std::wstring_view pattern, std::wstring_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == L'*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip)
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    return false;
  }
  return !text.empty() && pattern.front() == text.front() &&
         matches(pattern.substr(1), text.substr(1));
}

// What the runtime answers a call on an object whose browser process is gone.
const HRESULT kGone = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

class FakeResponse final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  SentResponse sent;

  HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    *status = sent.status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override {
    sent.status = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
    return give(sent.reason, reason);
  }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override {
    sent.reason = reason ? reason : L"";
    return S_OK;
  }
};

class FakeRequest final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit FakeRequest(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return give(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return give(L"GET", method); }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    *content = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders**) override {
    return E_NOTIMPL;
  }

 private:
  std::wstring uri_;
};

class FakeRequestArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit FakeRequestArgs(std::wstring uri) : request_(make_com<FakeRequest>(std::move(uri))) {}
  ComPtr<ICoreWebView2WebResourceResponse> response;

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    return request_.CopyTo(request);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** out) override {
    return response.CopyTo(out);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* given) override {
    response = given;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
    return S_OK;
  }

 private:
  ComPtr<ICoreWebView2WebResourceRequest> request_;
};

class FakeMessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  FakeMessageArgs(std::wstring source, std::wstring text)
      : source_(std::move(source)), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return give(source_, source); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    return give(text_, text);
  }

 private:
  std::wstring source_;
  std::wstring text_;
};

class FakeNavigationArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  FakeNavigationArgs(std::wstring uri, bool user) : uri_(std::move(uri)), user_(user) {}
  BOOL cancel = FALSE;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return give(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    *user = user_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) override {
    *redirected = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override {
    *out = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = 1;
    return S_OK;
  }

 private:
  std::wstring uri_;
  bool user_;
};

class FakeNewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  FakeNewWindowArgs(std::wstring uri, bool user) : uri_(std::move(uri)), user_(user) {}
  BOOL handled = FALSE;
  ComPtr<ICoreWebView2> new_window;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return give(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* view) override {
    new_window = view;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** view) override {
    return new_window.CopyTo(view);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
    *out = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    *user = user_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures**) override {
    return E_NOTIMPL;
  }

 private:
  std::wstring uri_;
  bool user_;
};

class FakeKeyArgs final : public ComObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  explicit FakeKeyArgs(UINT key) : key_(key) {}
  BOOL handled = FALSE;
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    *kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
    *key = key_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) override {
    *lparam = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
    *out = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }

 private:
  UINT key_;
};

class FakePermissionArgs final : public ComObject<ICoreWebView2PermissionRequestedEventArgs> {
 public:
  explicit FakePermissionArgs(COREWEBVIEW2_PERMISSION_KIND kind) : kind_(kind) {}
  COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    return give(L"https://kelvra.localhost/", uri);
  }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    *user = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* out) override {
    *out = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override {
    state = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }

 private:
  COREWEBVIEW2_PERMISSION_KIND kind_;
};

class FakeDownloadArgs final : public ComObject<ICoreWebView2DownloadStartingEventArgs> {
 public:
  Download download;
  HRESULT STDMETHODCALLTYPE
  get_DownloadOperation(ICoreWebView2DownloadOperation** operation) override {
    *operation = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = download.cancelled ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    download.cancelled = cancel != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override {
    return give(L"C:\\users\\someone\\Downloads\\file.bin", path);
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = download.handled ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    download.handled = handled != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
};

class FakeProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit FakeProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

}  // namespace

struct FakeRuntime::Handlers {
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resource;
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> message;
  ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation;
  ComPtr<ICoreWebView2NavigationStartingEventHandler> frame_navigation;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window;
  ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator;
  ComPtr<ICoreWebView2PermissionRequestedEventHandler> permission;
  ComPtr<ICoreWebView2DownloadStartingEventHandler> download;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
};

namespace {

EventRegistrationToken next_token() {
  static std::int64_t count = 0;
  return EventRegistrationToken{++count};
}

template <typename Handler>
HRESULT keep(ComPtr<Handler>& slot, Handler* given, EventRegistrationToken* token) {
  if (!given || !token) return E_POINTER;
  slot = given;
  *token = next_token();
  return S_OK;
}

// Each property reads the runtime's default (on) until put; a put the test refuses fails.
#define KELVRA_FAKE_SETTING(name)                                     \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override {        \
    if (!value) return E_POINTER;                                     \
    const auto found = runtime_.settings.find(#name);                 \
    *value = found == runtime_.settings.end() ? TRUE : found->second; \
    return S_OK;                                                      \
  }                                                                   \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {         \
    if (generation_ != runtime_.generation) return kGone;             \
    if (runtime_.failing_setting == #name) return E_ACCESSDENIED;     \
    runtime_.settings[#name] = value;                                 \
    return S_OK;                                                      \
  }

class FakeSettings final
    : public ComChain<ICoreWebView2Settings5, ICoreWebView2Settings, ICoreWebView2Settings2,
                      ICoreWebView2Settings3, ICoreWebView2Settings4> {
 public:
  explicit FakeSettings(FakeRuntime& runtime)
      : runtime_(runtime), generation_(runtime.generation) {}

  KELVRA_FAKE_SETTING(IsScriptEnabled)
  KELVRA_FAKE_SETTING(IsWebMessageEnabled)
  KELVRA_FAKE_SETTING(AreDefaultScriptDialogsEnabled)
  KELVRA_FAKE_SETTING(IsStatusBarEnabled)
  KELVRA_FAKE_SETTING(AreDevToolsEnabled)
  KELVRA_FAKE_SETTING(AreDefaultContextMenusEnabled)
  KELVRA_FAKE_SETTING(AreHostObjectsAllowed)
  KELVRA_FAKE_SETTING(IsZoomControlEnabled)
  KELVRA_FAKE_SETTING(IsBuiltInErrorPageEnabled)
  KELVRA_FAKE_SETTING(AreBrowserAcceleratorKeysEnabled)
  KELVRA_FAKE_SETTING(IsPasswordAutosaveEnabled)
  KELVRA_FAKE_SETTING(IsGeneralAutofillEnabled)
  KELVRA_FAKE_SETTING(IsPinchZoomEnabled)
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override {
    return give(L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) Edg/130.0", value);
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }

 private:
  FakeRuntime& runtime_;
  int generation_;
};

#undef KELVRA_FAKE_SETTING

class FakeView final
    : public ComChain<ICoreWebView2_4, ICoreWebView2, ICoreWebView2_2, ICoreWebView2_3> {
 public:
  explicit FakeView(FakeRuntime& runtime) : runtime_(runtime), generation_(runtime.generation) {
    runtime_.settings.clear();
  }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    if (!settings) return E_POINTER;
    *settings = nullptr;
    if (gone()) return kGone;
    if (runtime_.failing_setting == "get_Settings") return E_NOINTERFACE;
    *settings = make_com<FakeSettings>(runtime_).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return give(runtime_.source, uri); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    if (gone()) return kGone;
    runtime_.events.push_back("navigate " + to_utf8(uri));
    // As the runtime does: NavigationStarting first, then the document, later.
    const std::wstring target = uri;
    runtime_.later([this, target] {
      if (!runtime_.navigate(target, false).cancelled) runtime_.source = target;
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) override {
    return keep(runtime_.handlers().navigation, handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                              EventRegistrationToken* token) override {
    return keep(runtime_.handlers().frame_navigation, handler, token);
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    if (gone()) return kGone;
    runtime_.events.push_back("script added");
    runtime_.scripts.push_back(script);
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler(done);
    runtime_.later([this, handler] {
      runtime_.events.push_back("script ready");
      if (handler) handler->Invoke(S_OK, L"script-1");
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) override {
    if (gone()) return kGone;
    runtime_.executed.push_back(to_utf8(script));
    runtime_.executed_on.push_back(GetCurrentThreadId());
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> handler(done);
    const bool fails = runtime_.failing_executions > 0;
    if (fails) --runtime_.failing_executions;
    runtime_.later([handler, fails] {
      if (handler) handler->Invoke(fails ? E_FAIL : S_OK, fails ? nullptr : L"null");
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return keep(runtime_.handlers().message, handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return keep(runtime_.handlers().new_window, handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                           EventRegistrationToken* token) override {
    return keep(runtime_.handlers().resource, handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    runtime_.filters.push_back(uri);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*,
                                               EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler*,
                                              EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*,
                                               EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                    EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
      ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler*,
                                                    EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                          EventRegistrationToken* token) override {
    return keep(runtime_.handlers().permission, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    return keep(runtime_.handlers().process_failed, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                           ICoreWebView2CapturePreviewCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
      LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler*,
                                                     EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler*,
                                       EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  remove_ContainsFullScreenElementChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }

  // ICoreWebView2_2 to _4: only DownloadStarting is the shell's.
  HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(
      ICoreWebView2WebResourceResponseReceivedEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler*,
                                                 EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) override {
    return runtime_.handlers().environment.CopyTo(environment);
  }
  HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(
      LPCWSTR, LPCWSTR, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler*,
                                             EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                 EventRegistrationToken* token) override {
    return keep(runtime_.handlers().download, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken) override {
    return E_NOTIMPL;
  }

 private:
  bool gone() const { return generation_ != runtime_.generation; }

  FakeRuntime& runtime_;
  int generation_;
};

class FakeController final : public ComChain<ICoreWebView2Controller4, ICoreWebView2Controller,
                                             ICoreWebView2Controller2, ICoreWebView2Controller3> {
 public:
  FakeController(FakeRuntime& runtime, HWND parent) : runtime_(runtime) {
    runtime_.parent = parent;
  }

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
    *visible = runtime_.visible ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    runtime_.visible = visible != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    *bounds = runtime_.bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    runtime_.bounds = bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                            EventRegistrationToken* token) override {
    return keep(runtime_.handlers().accelerator, handler, token);
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
    *parent = runtime_.parent;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    runtime_.controller_closed = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    return runtime_.handlers().view.CopyTo(view);
  }

  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler*,
                                                  EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler*,
                                         EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler*,
                                          EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_RasterizationScale(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(
      ICoreWebView2RasterizationScaleChangedEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override {
    *value = runtime_.allow_external_drop ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
    runtime_.allow_external_drop = value != FALSE;
    return S_OK;
  }

 private:
  FakeRuntime& runtime_;
};

class FakeEnvironment final : public ComObject<ICoreWebView2Environment> {
 public:
  explicit FakeEnvironment(FakeRuntime& runtime)
      : runtime_(runtime), generation_(runtime.generation) {}

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    if (generation_ != runtime_.generation) return kGone;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(done);
    runtime_.later([this, parent, handler] {
      auto& handlers = runtime_.handlers();
      ++runtime_.controllers_created;
      handlers.view = make_com<FakeView>(runtime_);
      handlers.controller = make_com<FakeController>(runtime_, parent);
      handler->Invoke(S_OK, handlers.controller.Get());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** out) override {
    auto response = make_com<FakeResponse>();
    response->sent.status = status;
    response->sent.reason = reason ? reason : L"";
    response->sent.headers = parse_headers(to_utf8(headers ? headers : L""));
    response->sent.body = read_stream(content);
    *out = response.Detach();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override {
    return E_NOTIMPL;
  }

 private:
  FakeRuntime& runtime_;
  int generation_;
};

}  // namespace

FakeRuntime::FakeRuntime() : handlers_(std::make_unique<Handlers>()) { current = this; }

FakeRuntime::~FakeRuntime() {
  if (current == this) current = nullptr;
}

HRESULT STDAPICALLTYPE FakeRuntime::create_environment(
    PCWSTR, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  FakeRuntime* runtime = current;
  if (!runtime || !done) return E_UNEXPECTED;
  ++runtime->environments_created;
  const bool fails = runtime->failing_environments != 0;
  if (fails && runtime->failing_environments > 0) --runtime->failing_environments;
  if (fails && FAILED(runtime->create_result)) return runtime->create_result;
  runtime->user_data_folder = user_data_folder ? user_data_folder : L"";
  if (options) {
    LPWSTR raw = nullptr;
    if (SUCCEEDED(options->get_AdditionalBrowserArguments(&raw)) && raw)
      runtime->browser_arguments = raw;
    CoTaskMemFree(raw);
    raw = nullptr;
    if (SUCCEEDED(options->get_Language(&raw)) && raw) runtime->language = raw;
    CoTaskMemFree(raw);
  }
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(done);
  runtime->later([runtime, handler, fails] {
    if (fails && FAILED(runtime->environment_result)) {
      handler->Invoke(runtime->environment_result, nullptr);
      return;
    }
    runtime->handlers().environment = make_com<FakeEnvironment>(*runtime);
    handler->Invoke(S_OK, runtime->handlers().environment.Get());
  });
  return S_OK;
}

void FakeRuntime::settle(const std::function<bool()>& until) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (until && until()) return;
    bool worked = false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      worked = true;
      if (message.message == WM_QUIT) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (!pending_.empty()) {
      auto work = std::move(pending_.front());
      pending_.erase(pending_.begin());
      work();
      worked = true;
    }
    if (!worked) {
      if (!until) return;
      // Waiting for another thread's answer: sleep until a message comes, or briefly.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
}

std::optional<SentResponse> FakeRuntime::request(const std::wstring& uri) {
  // As the runtime: only what a filter matches reaches the handler.
  bool filtered = false;
  for (const auto& filter : filters) filtered = filtered || matches(filter, uri);
  if (!filtered) return std::nullopt;
  auto args = make_com<FakeRequestArgs>(uri);
  if (handlers_->resource) handlers_->resource->Invoke(handlers_->view.Get(), args.Get());
  if (!args->response) return std::nullopt;
  return static_cast<FakeResponse*>(args->response.Get())->sent;
}

void FakeRuntime::post_message(const std::wstring& from, const std::wstring& text) {
  auto args = make_com<FakeMessageArgs>(from, text);
  if (handlers_->message) handlers_->message->Invoke(handlers_->view.Get(), args.Get());
}

Navigation FakeRuntime::navigate(const std::wstring& uri, bool user_initiated, bool frame) {
  auto args = make_com<FakeNavigationArgs>(uri, user_initiated);
  auto& handler = frame ? handlers_->frame_navigation : handlers_->navigation;
  if (handler) handler->Invoke(handlers_->view.Get(), args.Get());
  return Navigation{args->cancel != FALSE};
}

bool FakeRuntime::open_window(const std::wstring& uri, bool user_initiated) {
  auto args = make_com<FakeNewWindowArgs>(uri, user_initiated);
  if (handlers_->new_window) handlers_->new_window->Invoke(handlers_->view.Get(), args.Get());
  return args->handled != FALSE && !args->new_window;
}

bool FakeRuntime::press_key(UINT key) {
  auto args = make_com<FakeKeyArgs>(key);
  if (handlers_->accelerator)
    handlers_->accelerator->Invoke(handlers_->controller.Get(), args.Get());
  return args->handled != FALSE;
}

COREWEBVIEW2_PERMISSION_STATE FakeRuntime::ask_permission(COREWEBVIEW2_PERMISSION_KIND kind) {
  auto args = make_com<FakePermissionArgs>(kind);
  if (handlers_->permission) handlers_->permission->Invoke(handlers_->view.Get(), args.Get());
  return args->state;
}

Download FakeRuntime::start_download(const std::wstring&) {
  auto args = make_com<FakeDownloadArgs>();
  if (handlers_->download) handlers_->download->Invoke(handlers_->view.Get(), args.Get());
  return args->download;
}

void FakeRuntime::fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  // The view that reports it stays referenced until the shell lets go.
  const ComPtr<ICoreWebView2> view = handlers_->view;
  const ComPtr<ICoreWebView2ProcessFailedEventHandler> handler = handlers_->process_failed;
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) ++generation;
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
    source = L"about:blank";  // the runtime's error page stands in the page's place
  auto args = make_com<FakeProcessFailedArgs>(kind);
  if (handler) handler->Invoke(view.Get(), args.Get());
}

ICoreWebView2Environment* FakeRuntime::environment() { return handlers_->environment.Get(); }
ICoreWebView2Controller* FakeRuntime::controller() { return handlers_->controller.Get(); }
ICoreWebView2* FakeRuntime::view() { return handlers_->view.Get(); }

}  // namespace kelvra::platform::testing
