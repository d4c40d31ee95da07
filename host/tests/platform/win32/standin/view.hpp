#pragma once
// ICoreWebView2 (to version 4) over the attached page target, and its controller.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "standin/arguments.hpp"
#include "standin/settings.hpp"

namespace kelvra::standin {

class View final : public Object<ICoreWebView2_4> {
 public:
  View(std::shared_ptr<Browser> browser, ICoreWebView2Environment* environment);
  ~View() override;

  // The page's domains, the script that gives it chrome.webview, and Fetch; `ready` once done.
  void set_up(std::function<void(HRESULT)> ready);

  // ICoreWebView2
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return navigation_starting_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken t) override {
    return navigation_starting_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* h,
                                               EventRegistrationToken* t) override {
    return content_loading_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken t) override {
    return content_loading_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* h,
                                              EventRegistrationToken* t) override {
    return source_changed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken t) override {
    return source_changed_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* h,
                                               EventRegistrationToken* t) override {
    return history_changed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken t) override {
    return history_changed_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                                    EventRegistrationToken* t) override {
    return navigation_completed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken t) override {
    return navigation_completed_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) override {
    return frame_navigation_starting_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken t) override {
    return frame_navigation_starting_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
      ICoreWebView2NavigationCompletedEventHandler* h, EventRegistrationToken* t) override {
    return frame_navigation_completed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken t) override {
    return frame_navigation_completed_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* h,
                                                    EventRegistrationToken* t) override {
    return script_dialog_opening_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken t) override {
    return script_dialog_opening_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* h,
                                                    EventRegistrationToken* t) override {
    return permission_requested_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken t) override {
    return permission_requested_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                              EventRegistrationToken* t) override {
    return process_failed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken t) override {
    return process_failed_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) override;
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                          ICoreWebView2ExecuteScriptCompletedHandler* h) override;
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                           ICoreWebView2CapturePreviewCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return web_message_received_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken t) override {
    return web_message_received_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE
  CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR parameters,
                             ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* h) override;
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE GoBack() override;
  HRESULT STDMETHODCALLTYPE GoForward() override;
  HRESULT STDMETHODCALLTYPE
  GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return new_window_requested_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken t) override {
    return new_window_requested_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(
      ICoreWebView2DocumentTitleChangedEventHandler* h, EventRegistrationToken* t) override {
    return document_title_changed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken t) override {
    return document_title_changed_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override;
  // Host objects need the runtime's COM bridge into script; the shell turns them off.
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler* h,
                                       EventRegistrationToken* t) override {
    return full_screen_changed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE
  remove_ContainsFullScreenElementChanged(EventRegistrationToken t) override {
    return full_screen_changed_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) override {
    return web_resource_requested_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken t) override {
    return web_resource_requested_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
      ICoreWebView2WindowCloseRequestedEventHandler* h, EventRegistrationToken* t) override {
    return window_close_requested_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken t) override {
    return window_close_requested_.remove(t);
  }

  // ICoreWebView2_2
  HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(
      ICoreWebView2WebResourceResponseReceivedEventHandler* h, EventRegistrationToken* t) override {
    return response_received_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken t) override {
    return response_received_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE
  NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* h,
                                                 EventRegistrationToken* t) override {
    return dom_content_loaded_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken t) override {
    return dom_content_loaded_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) override {
    if (!environment) return E_POINTER;
    return environment_.CopyTo(environment);
  }

  // ICoreWebView2_3
  HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Resume() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(
      LPCWSTR, LPCWSTR, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR) override {
    return E_NOTIMPL;
  }

  // ICoreWebView2_4
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* h,
                                             EventRegistrationToken* t) override {
    return frame_created_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken t) override {
    return frame_created_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h,
                                                 EventRegistrationToken* t) override {
    return download_starting_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken t) override {
    return download_starting_.remove(t);
  }

 private:
  bool implements(REFIID iid) const override {
    return iid == IID_ICoreWebView2 || iid == IID_ICoreWebView2_2 || iid == IID_ICoreWebView2_3 ||
           iid == IID_ICoreWebView2_4;
  }
  struct Filter {
    std::string pattern;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  };

  void on_event(const Json& message);
  void request_paused(const Json& params);
  void serve(const std::string& request_id, const Json& request, const std::string& type);
  void window_opened(const Json& params);
  void target_created(const Json& info);
  void download_starting(const Json& params);
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                      COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exit_code);
  void enable_fetch();
  void evaluate(const std::string& expression);
  bool usable() const { return !browser_->closed(); }

  std::shared_ptr<Browser> browser_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<Settings> settings_;
  std::vector<Filter> filters_;
  std::string source_ = "about:blank";
  std::string title_;
  std::map<int, std::string> context_frames_;       // execution context → frame
  std::map<std::string, std::string> nav_reasons_;  // frame → reason of its requested navigation
  UINT64 navigation_id_ = 0;
  int popups_to_close_ = 0;
  std::deque<std::string> unclaimed_popups_;
  bool process_gone_ = false;

  Event<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
  Event<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting_;
  Event<ICoreWebView2NavigationCompletedEventHandler> navigation_completed_;
  Event<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested_;
  Event<ICoreWebView2WebMessageReceivedEventHandler> web_message_received_;
  Event<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested_;
  Event<ICoreWebView2ProcessFailedEventHandler> process_failed_;
  Event<ICoreWebView2DownloadStartingEventHandler> download_starting_;
  // Kept and never raised (docs/windows.md).
  Event<ICoreWebView2ContentLoadingEventHandler> content_loading_;
  Event<ICoreWebView2SourceChangedEventHandler> source_changed_;
  Event<ICoreWebView2HistoryChangedEventHandler> history_changed_;
  Event<ICoreWebView2NavigationCompletedEventHandler> frame_navigation_completed_;
  Event<ICoreWebView2ScriptDialogOpeningEventHandler> script_dialog_opening_;
  Event<ICoreWebView2PermissionRequestedEventHandler> permission_requested_;
  Event<ICoreWebView2DocumentTitleChangedEventHandler> document_title_changed_;
  Event<ICoreWebView2ContainsFullScreenElementChangedEventHandler> full_screen_changed_;
  Event<ICoreWebView2WindowCloseRequestedEventHandler> window_close_requested_;
  Event<ICoreWebView2WebResourceResponseReceivedEventHandler> response_received_;
  Event<ICoreWebView2DOMContentLoadedEventHandler> dom_content_loaded_;
  Event<ICoreWebView2FrameCreatedEventHandler> frame_created_;
};

}  // namespace kelvra::standin
