#include "standin/view.hpp"

#include <utility>

namespace kelvra::standin {
namespace {

using platform::to_utf8;
using platform::to_wide;

constexpr const char* kBinding = "__kelvraStandInPost";

// Runs in every frame before the page's scripts, ahead of any script the shell adds: WebView2's
// window.chrome.webview, whose postMessage goes to the DevTools binding as JSON text. The
// binding is taken off the global object, so the page reaches it only through postMessage.
constexpr const char* kBootstrap = R"JS((() => {
  const name = "__kelvraStandInPost";
  const binding = globalThis[name];
  if (typeof binding !== "function") return;
  delete globalThis[name];
  const stringify = JSON.stringify;
  const webview = new EventTarget();
  Object.defineProperty(webview, "postMessage", {
    value: function postMessage(message) {
      binding(stringify(message));
    },
  });
  if (typeof window.chrome !== "object" || window.chrome === null) {
    Object.defineProperty(window, "chrome", { value: {}, configurable: true, writable: true });
  }
  Object.defineProperty(window.chrome, "webview", { value: webview, enumerable: true });
})();)JS";

bool user_reason(const std::string& reason) {
  return reason == "anchorClick" || reason == "formSubmissionGet" || reason == "formSubmissionPost";
}

std::string frame_url(const Json& frame) {
  return frame.value("url", "") + frame.value("urlFragment", "");
}

}  // namespace

View::View(std::shared_ptr<Browser> browser, ICoreWebView2Environment* environment)
    : browser_(std::move(browser)),
      environment_(environment),
      settings_(platform::make_com<Settings>(browser_)) {
  browser_->on_page_event = [this](const Json& message) { on_event(message); };
  browser_->on_disconnected = [this] {
    process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                   COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED, 0);
  };
}

View::~View() {
  browser_->on_page_event = nullptr;
  browser_->on_disconnected = nullptr;
}

void View::set_up(std::function<void(HRESULT)> ready) {
  auto failed = std::make_shared<bool>(false);
  auto check = [failed](const Json&, const std::string& error) {
    if (!error.empty()) *failed = true;
  };
  browser_->command("Page.enable", Json::object(), true, check);
  browser_->command("Runtime.enable", Json::object(), true, check);
  browser_->command("Runtime.addBinding", {{"name", kBinding}}, true, check);
  browser_->command("Page.addScriptToEvaluateOnNewDocument", {{"source", kBootstrap}}, true, check);
  browser_->command("Browser.setDownloadBehavior",
                    {{"behavior", "default"}, {"eventsEnabled", true}}, false, check);
  enable_fetch();
  // Answers come in the order of the commands, so this one comes last.
  browser_->command("Runtime.evaluate", {{"expression", "1"}}, true,
                    [failed, ready = std::move(ready)](const Json&, const std::string& error) {
                      ready(*failed || !error.empty() ? E_FAIL : S_OK);
                    });
}

void View::enable_fetch() {
  // Every document request, for NavigationStarting; and the shell's filters.
  Json patterns = Json::array({{{"urlPattern", "*"}, {"resourceType", "Document"}}});
  for (const Filter& filter : filters_) {
    Json pattern = {{"urlPattern", filter.pattern}};
    patterns.push_back(std::move(pattern));
  }
  browser_->command("Fetch.enable", {{"patterns", std::move(patterns)}}, true);
}

void View::on_event(const Json& message) {
  const std::string method = message.value("method", "");
  const Json params = message.value("params", Json::object());
  const bool ours = message.value("sessionId", "") == browser_->session();
  if (ours && method == "Fetch.requestPaused") return request_paused(params);
  if (ours && method == "Runtime.bindingCalled") {
    if (params.value("name", "") != kBinding || !settings_->web_messages_enabled()) return;
    // Only the top document's messages reach the view's event, as in WebView2.
    const auto frame = context_frames_.find(params.value("executionContextId", 0));
    if (frame == context_frames_.end() || frame->second != browser_->target_id()) return;
    auto args = platform::make_com<MessageArgs>(source_, params.value("payload", ""));
    for (const auto& handler : web_message_received_.handlers()) handler->Invoke(this, args.Get());
    return;
  }
  if (ours && method == "Runtime.executionContextCreated") {
    const Json& context = params["context"];
    const Json aux = context.value("auxData", Json::object());
    if (aux.value("isDefault", false))
      context_frames_[context.value("id", 0)] = aux.value("frameId", "");
    return;
  }
  if (ours && method == "Runtime.executionContextDestroyed") {
    context_frames_.erase(params.value("executionContextId", 0));
    return;
  }
  if (ours && method == "Runtime.executionContextsCleared") {
    context_frames_.clear();
    return;
  }
  if (ours && method == "Page.frameNavigated") {
    const Json& frame = params["frame"];
    if (!frame.contains("parentId")) source_ = frame_url(frame);
    return;
  }
  if (ours && method == "Page.navigatedWithinDocument") {
    if (params.value("frameId", "") == browser_->target_id()) source_ = params.value("url", "");
    return;
  }
  if (ours && method == "Page.frameRequestedNavigation") {
    nav_reasons_[params.value("frameId", "")] = params.value("reason", "");
    return;
  }
  if (ours && method == "Page.windowOpen") return window_opened(params);
  if (ours && method == "Page.loadEventFired") {
    auto args = platform::make_com<NavigationCompletedArgs>(
        true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, navigation_id_);
    for (const auto& handler : navigation_completed_.handlers()) handler->Invoke(this, args.Get());
    return;
  }
  if (method == "Target.targetCrashed" && params.value("targetId", "") == browser_->target_id()) {
    // Chromium's termination status: "crashed", "killed", "oom", "failed to launch"…
    const std::string status = params.value("status", "");
    const auto reason = status == "killed"    ? COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED
                        : status == "oom"     ? COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY
                        : status == "crashed" ? COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED
                        : status == "failed to launch"
                            ? COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED
                            : COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
    return process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, reason,
                          params.value("errorCode", 0));
  }
  if (method == "Target.targetCreated") return target_created(params["targetInfo"]);
  if (method == "Browser.downloadWillBegin") return download_starting(params);
}

void View::request_paused(const Json& params) {
  const std::string id = params.value("requestId", "");
  const Json request = params.value("request", Json::object());
  const std::string type = params.value("resourceType", "");
  if (type == "Document") {
    const std::string frame = params.value("frameId", "");
    const bool top = frame == browser_->target_id();
    const auto reason = nav_reasons_.find(frame);
    const bool user = reason != nav_reasons_.end() && user_reason(reason->second);
    if (reason != nav_reasons_.end()) nav_reasons_.erase(reason);
    auto args = platform::make_com<NavigationArgs>(request.value("url", ""), user, ++navigation_id_,
                                                   headers_of(request.value("headers", Json())));
    for (const auto& handler : (top ? navigation_starting_ : frame_navigation_starting_).handlers())
      handler->Invoke(this, args.Get());
    if (args->cancel) {
      browser_->command("Fetch.failRequest", {{"requestId", id}, {"errorReason", "Aborted"}}, true);
      return;
    }
  }
  serve(id, request, type);
}

void View::serve(const std::string& request_id, const Json& request, const std::string& type) {
  const std::string url = request.value("url", "");
  const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = context_of(type);
  bool filtered = false;
  for (const Filter& filter : filters_)
    filtered =
        filtered ||
        ((filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
         wildcard_match(filter.pattern, url));
  if (!filtered) {
    browser_->command("Fetch.continueRequest", {{"requestId", request_id}}, true);
    return;
  }
  auto object = platform::make_com<Request>(url, request.value("method", "GET"),
                                            headers_of(request.value("headers", Json())),
                                            request.value("postData", ""));
  // The answer goes once the handlers returned and every deferral they took is complete; it
  // holds the arguments until then.
  std::shared_ptr<Browser> browser = browser_;
  auto slot = std::make_shared<ComPtr<ResourceArgs>>();
  auto deferrals = std::make_shared<Deferrals>([browser, request_id, slot] {
    const ComPtr<ResourceArgs> args = std::move(*slot);
    if (Response* response = args->response())
      browser->command("Fetch.fulfillRequest", response->fulfilment(request_id), true);
    else
      browser->command("Fetch.continueRequest", {{"requestId", request_id}}, true);
  });
  *slot = platform::make_com<ResourceArgs>(object, context, deferrals);
  const ComPtr<ResourceArgs> args = *slot;
  for (const auto& handler : web_resource_requested_.handlers()) handler->Invoke(this, args.Get());
  deferrals->handlers_returned();
}

void View::window_opened(const Json& params) {
  auto args = platform::make_com<NewWindowArgs>(params.value("url", ""),
                                                params.value("userGesture", false));
  for (const auto& handler : new_window_requested_.handlers()) handler->Invoke(this, args.Get());
  // Handled, with or without a view of the shell's to show it in: Chromium's own popup goes.
  if (!args->handled && !args->new_window) return;
  if (!unclaimed_popups_.empty()) {
    browser_->command("Target.closeTarget", {{"targetId", unclaimed_popups_.front()}}, false);
    unclaimed_popups_.pop_front();
  } else {
    ++popups_to_close_;
  }
}

void View::target_created(const Json& info) {
  if (info.value("type", "") != "page" || info.value("openerId", "") != browser_->target_id())
    return;
  const std::string target = info.value("targetId", "");
  if (popups_to_close_ > 0) {
    --popups_to_close_;
    browser_->command("Target.closeTarget", {{"targetId", target}}, false);
  } else {
    unclaimed_popups_.push_back(target);
  }
}

void View::download_starting(const Json& params) {
  auto args = platform::make_com<DownloadArgs>(to_wide(params.value("suggestedFilename", "")));
  for (const auto& handler : download_starting_.handlers()) handler->Invoke(this, args.Get());
  if (args->cancel)
    browser_->command("Browser.cancelDownload", {{"guid", params.value("guid", "")}}, false);
}

void View::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                          COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exit_code) {
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    if (process_gone_) return;
    process_gone_ = true;
  }
  auto args = platform::make_com<ProcessFailedArgs>(kind, reason, exit_code);
  for (const auto& handler : process_failed_.handlers()) handler->Invoke(this, args.Get());
}

void View::evaluate(const std::string& expression) {
  browser_->command("Runtime.evaluate", {{"expression", expression}}, true);
}

HRESULT View::get_Settings(ICoreWebView2Settings** settings) {
  if (!settings) return E_POINTER;
  *settings = settings_.Get();
  settings_->AddRef();
  return S_OK;
}

HRESULT View::get_Source(LPWSTR* uri) { return give(source_, uri); }

HRESULT View::Navigate(LPCWSTR uri) {
  if (!uri) return E_POINTER;
  if (!usable()) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  browser_->command("Page.navigate", {{"url", to_utf8(uri)}}, true);
  return S_OK;
}

HRESULT View::NavigateToString(LPCWSTR html) {
  if (!html) return E_POINTER;
  if (!usable()) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // WebView2 shows the text as a document of about:blank; a data: address is the nearest here.
  browser_->command("Page.navigate",
                    {{"url", "data:text/html;charset=utf-8;base64," + base64(to_utf8(html))}},
                    true);
  return S_OK;
}

HRESULT View::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) {
  if (!script) return E_POINTER;
  if (!usable()) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler(done);
  browser_->command("Page.addScriptToEvaluateOnNewDocument", {{"source", to_utf8(script)}}, true,
                    [handler](const Json& result, const std::string& error) {
                      if (!handler) return;
                      const std::wstring id = to_wide(result.value("identifier", ""));
                      handler->Invoke(error.empty() ? S_OK : E_FAIL,
                                      error.empty() ? id.c_str() : nullptr);
                    });
  return S_OK;
}

HRESULT View::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
  if (!id) return E_POINTER;
  browser_->command("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", to_utf8(id)}},
                    true);
  return S_OK;
}

HRESULT View::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) {
  if (!script) return E_POINTER;
  if (!usable()) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> handler(done);
  browser_->command("Runtime.evaluate", {{"expression", to_utf8(script)}, {"returnByValue", true}},
                    true, [handler](const Json& result, const std::string& error) {
                      if (!handler) return;
                      if (!error.empty()) {
                        handler->Invoke(E_FAIL, L"null");
                        return;
                      }
                      // A thrown exception or a value JSON cannot hold reads "null", as in
                      // WebView2.
                      std::string json = "null";
                      const Json value = result.value("result", Json::object());
                      if (!result.contains("exceptionDetails") && value.contains("value"))
                        json = value["value"].dump();
                      handler->Invoke(S_OK, to_wide(json).c_str());
                    });
  return S_OK;
}

HRESULT View::Reload() {
  if (!usable()) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  browser_->command("Page.reload", Json::object(), true);
  return S_OK;
}

HRESULT View::PostWebMessageAsJson(LPCWSTR json) {
  if (!json) return E_POINTER;
  const Json message = Json::parse(to_utf8(json), nullptr, false);
  if (message.is_discarded()) return E_INVALIDARG;
  evaluate("window.chrome.webview.dispatchEvent(new MessageEvent('message', {data: " +
           message.dump() + "}))");
  return S_OK;
}

HRESULT View::PostWebMessageAsString(LPCWSTR text) {
  if (!text) return E_POINTER;
  return PostWebMessageAsJson(to_wide(Json(to_utf8(text)).dump()).c_str());
}

HRESULT View::CallDevToolsProtocolMethod(
    LPCWSTR method, LPCWSTR parameters,
    ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* done) {
  if (!method || !parameters) return E_POINTER;
  Json params = Json::parse(to_utf8(parameters), nullptr, false);
  if (!params.is_object()) return E_INVALIDARG;
  ComPtr<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler> handler(done);
  browser_->command(to_utf8(method), std::move(params), true,
                    [handler](const Json& result, const std::string& error) {
                      if (!handler) return;
                      if (!error.empty())
                        handler->Invoke(E_FAIL, to_wide(Json{{"message", error}}.dump()).c_str());
                      else
                        handler->Invoke(S_OK, to_wide(result.dump()).c_str());
                    });
  return S_OK;
}

// History answers would need a round trip the synchronous getters cannot wait for.
HRESULT View::get_CanGoBack(BOOL* value) {
  if (!value) return E_POINTER;
  *value = FALSE;
  return E_NOTIMPL;
}
HRESULT View::get_CanGoForward(BOOL* value) {
  if (!value) return E_POINTER;
  *value = FALSE;
  return E_NOTIMPL;
}
HRESULT View::GoBack() {
  evaluate("history.back()");
  return S_OK;
}
HRESULT View::GoForward() {
  evaluate("history.forward()");
  return S_OK;
}
HRESULT View::Stop() {
  browser_->command("Page.stopLoading", Json::object(), true);
  return S_OK;
}
HRESULT View::get_DocumentTitle(LPWSTR* title) { return give(title_, title); }

HRESULT View::AddWebResourceRequestedFilter(const LPCWSTR uri,
                                            const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (!uri) return E_POINTER;
  if (!usable()) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  filters_.push_back(Filter{to_utf8(uri), context});
  enable_fetch();
  return S_OK;
}

HRESULT View::RemoveWebResourceRequestedFilter(const LPCWSTR uri,
                                               const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (!uri) return E_POINTER;
  const std::string pattern = to_utf8(uri);
  const auto before = filters_.size();
  std::erase_if(filters_, [&](const Filter& filter) {
    return filter.pattern == pattern && filter.context == context;
  });
  if (filters_.size() == before) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  enable_fetch();
  return S_OK;
}

}  // namespace kelvra::standin
