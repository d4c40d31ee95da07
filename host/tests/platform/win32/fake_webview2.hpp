#pragma once
// A double of the WebView2 runtime that implements the SDK's own interfaces (from its real
// WebView2.h): the environment, the controller, the view, and the arguments of the events the
// shell handles. Its entry point stands in for the loader's. Like the runtime, it answers
// completions later, from the UI thread's loop (settle() runs them), and it lets a test play
// the page: requests, web messages, navigations, new windows.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/com.hpp"

namespace kelvra::platform::testing {

struct SentResponse {
  int status = 0;
  std::wstring reason;
  std::map<std::string, std::string> headers;  // by name as sent
  std::string body;
};

struct Navigation {
  bool cancelled = false;
};

struct Download {
  bool cancelled = false;
  bool handled = false;
};

class FakeRuntime {
 public:
  FakeRuntime();
  ~FakeRuntime();
  FakeRuntime(const FakeRuntime&) = delete;
  FakeRuntime& operator=(const FakeRuntime&) = delete;

  // The loader's entry point, answered by the runtime alive at the time.
  static HRESULT STDAPICALLTYPE create_environment(
      PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

  // How the entry point and the completions answer.
  HRESULT create_result = S_OK;       // returned by the entry point itself
  HRESULT environment_result = S_OK;  // handed to the environment's completion
  int failing_environments = -1;      // with the results above: how many; -1 for every one
  std::string failing_setting;        // "get_Settings", or the name of a put that is refused
  int failing_executions = 0;         // how many ExecuteScript completions fail next

  // Runs the queued completions and the UI thread's messages until neither is left, or until
  // `until` holds (polling, for at most 30 s).
  void settle(const std::function<bool()>& until = {});

  // What the shell asked for.
  std::wstring user_data_folder;
  std::wstring browser_arguments;
  std::wstring language;
  std::vector<std::string> events;  // in order: "script added", "script ready", "navigate <uri>"
  std::vector<std::wstring> scripts;
  std::vector<std::wstring> filters;
  std::vector<std::string> executed;  // ExecuteScript sources, as UTF-8
  std::vector<DWORD> executed_on;     // the thread of each ExecuteScript
  int environments_created = 0;       // entry point calls, the refused ones included
  int controllers_created = 0;
  // The view's settings as the shell left them, by property name ("AreDevToolsEnabled"); the
  // runtime's defaults, all on, until the shell puts one. A new view starts from them again.
  std::map<std::string, BOOL> settings;
  bool allow_external_drop = true;
  RECT bounds{};
  bool visible = false;
  bool controller_closed = false;
  HWND parent = nullptr;
  std::wstring source;  // the view's top-level document

  // Playing the page. A request answered by the shell gives its response; one it left alone
  // gives nullopt.
  std::optional<SentResponse> request(const std::wstring& uri);
  void post_message(const std::wstring& from, const std::wstring& text);
  Navigation navigate(const std::wstring& uri, bool user_initiated, bool frame = false);
  // Whether the shell handled the request (and with no new window).
  bool open_window(const std::wstring& uri, bool user_initiated);
  // A key pressed in the page, with the thread's keyboard state; whether the shell took it.
  bool press_key(UINT key);
  // A permission the page asks for, and the state the shell gave it.
  COREWEBVIEW2_PERMISSION_STATE ask_permission(COREWEBVIEW2_PERMISSION_KIND kind);
  Download start_download(const std::wstring& uri);
  // A process of the runtime fails. When it is the browser, the environment, the controller
  // and the view go with it: they refuse every later call, as the runtime's do.
  void fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  int generation = 0;  // of the browser process now running

  // Internals for the fake objects.
  struct Handlers;
  Handlers& handlers() { return *handlers_; }
  void later(std::function<void()> work) { pending_.push_back(std::move(work)); }
  ICoreWebView2Environment* environment();
  ICoreWebView2Controller* controller();
  ICoreWebView2* view();

 private:
  std::unique_ptr<Handlers> handlers_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace kelvra::platform::testing
