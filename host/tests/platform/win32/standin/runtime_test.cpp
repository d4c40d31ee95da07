// The stand-in runtime's own side, as a shell sees it: its DLL loaded and driven through the
// SDK's interfaces, against the real Chromium it starts. What kelvra.exe does with it is in
// standin_test.cpp; these are the WebView2 behaviours the shell's code relies on and the
// failures the shell has to handle.

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <shlwapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/com.hpp"
#include "standin/devtools.hpp"

namespace {

namespace fs = std::filesystem;
using kelvra::platform::ComPtr;
using kelvra::platform::CoString;
using kelvra::platform::handler;
using kelvra::platform::to_utf8;
using kelvra::standin::DevTools;
using kelvra::standin::Json;

using CreateEnvironment = decltype(&CreateCoreWebView2EnvironmentWithOptions);

// Runs the thread's messages (where the stand-in delivers everything) until `condition` holds,
// for at most 90 s.
bool pump_until(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

std::string text_of(const std::function<HRESULT(LPWSTR*)>& getter, HRESULT* result = nullptr) {
  LPWSTR raw = nullptr;
  const HRESULT got = getter(&raw);
  const CoString owned(raw);
  if (result) *result = got;
  return SUCCEEDED(got) && owned ? to_utf8(owned.get()) : std::string();
}

constexpr const char* kPage = R"HTML(<!doctype html><title>probe</title>
<iframe src="/frame"></iframe>
<script>
  chrome.webview.postMessage("text \ud800");
  chrome.webview.postMessage({ n: 1 });
  // Last, once the frame has posted its own.
  document.querySelector("iframe").addEventListener("load", () =>
    fetch("/missing").then((r) =>
      chrome.webview.postMessage(`${r.status} ${r.statusText} ${r.headers.get("x-probe")}`)));
</script>)HTML";
// A frame of the same origin has window.chrome.webview too; its messages are the frame's own.
constexpr const char* kFrame =
    R"HTML(<script>chrome.webview.postMessage("from the frame")</script>)HTML";

struct Message {
  std::string source;
  std::string json;
  HRESULT as_string_result = E_FAIL;
  std::string as_string;
};

using Failures =
    std::vector<std::pair<COREWEBVIEW2_PROCESS_FAILED_KIND, COREWEBVIEW2_PROCESS_FAILED_REASON>>;

// A view event's handler, by hand rather than with the shell's handler(): the shell's __uuidof
// glue covers only the interfaces the shell uses.
template <typename Interface, typename Args>
class ViewEventHandler final : public Interface {
 public:
  ViewEventHandler(const IID& iid, std::function<void(Args*)> invoke)
      : iid_(iid), invoke_(std::move(invoke)) {}
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != iid_) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = this;
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, Args* args) override {
    invoke_(args);
    return S_OK;
  }

 private:
  ULONG refs_ = 1;
  IID iid_;
  std::function<void(Args*)> invoke_;
};

class StandInRuntime : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const fs::path dll = _wgetenv(L"KELVRA_STANDIN") ? fs::path(_wgetenv(L"KELVRA_STANDIN")) : "";
    HMODULE loader = LoadLibraryW(dll.c_str());
    ASSERT_NE(loader, nullptr) << "KELVRA_STANDIN names no DLL: " << dll;
    create_ = reinterpret_cast<CreateEnvironment>(reinterpret_cast<void*>(
        GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
    ASSERT_NE(create_, nullptr);
    std::error_code ignored;
    fs::remove_all(root(), ignored);
    window_ = CreateWindowExW(0, L"STATIC", L"stand-in", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
  }

  void SetUp() override {
    // A profile of its own: the last test's Chromium may still be writing into its own.
    folder_ = root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    HRESULT environment_result = E_PENDING;
    ASSERT_EQ(create_(nullptr, folder_.c_str(), nullptr,
                      handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                          [&](HRESULT result, ICoreWebView2Environment* environment) {
                            environment_result = result;
                            environment_ = environment;
                            return S_OK;
                          })
                          .Get()),
              S_OK);
    ASSERT_TRUE(pump_until([&] { return environment_result != E_PENDING; }));
    ASSERT_EQ(environment_result, S_OK);
    HRESULT controller_result = E_PENDING;
    ASSERT_EQ(environment_->CreateCoreWebView2Controller(
                  window_, handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                               [&](HRESULT result, ICoreWebView2Controller* controller) {
                                 controller_result = result;
                                 controller_ = controller;
                                 return S_OK;
                               })
                               .Get()),
              S_OK);
    ASSERT_TRUE(pump_until([&] { return controller_result != E_PENDING; }));
    ASSERT_EQ(controller_result, S_OK);
    ASSERT_EQ(controller_->get_CoreWebView2(&view_), S_OK);
    serve();
    EventRegistrationToken token;
    view_->add_WebMessageReceived(
        handler<ICoreWebView2WebMessageReceivedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
              Message message;
              message.source = text_of([&](LPWSTR* out) { return args->get_Source(out); });
              message.json = text_of([&](LPWSTR* out) { return args->get_WebMessageAsJson(out); });
              message.as_string =
                  text_of([&](LPWSTR* out) { return args->TryGetWebMessageAsString(out); },
                          &message.as_string_result);
              messages_.push_back(message);
              return S_OK;
            })
            .Get(),
        &token);
    ComPtr<ICoreWebView2ProcessFailedEventHandler> on_failure;
    on_failure.Attach(new ViewEventHandler<ICoreWebView2ProcessFailedEventHandler,
                                           ICoreWebView2ProcessFailedEventArgs>(
        IID_ICoreWebView2ProcessFailedEventHandler,
        [this](ICoreWebView2ProcessFailedEventArgs* args) {
          COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
          args->get_ProcessFailedKind(&kind);
          ICoreWebView2ProcessFailedEventArgs2* more = nullptr;
          auto reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
          if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2ProcessFailedEventArgs2,
                                             reinterpret_cast<void**>(&more)))) {
            more->get_Reason(&reason);
            more->Release();
          }
          failures_.emplace_back(kind, reason);
        }));
    view_->add_ProcessFailed(on_failure.Get(), &token);
  }

  void TearDown() override {
    if (controller_) controller_->Close();
    view_.Reset();
    controller_.Reset();
    environment_.Reset();
  }

  // https://standin.test/ from memory: the page, its frame, and a 404 with a reason and a
  // header of its own. Every request's resource context is kept.
  void serve() {
    ASSERT_EQ(view_->AddWebResourceRequestedFilter(L"https://standin.test/*",
                                                   COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
              S_OK);
    EventRegistrationToken token;
    ComPtr<ICoreWebView2Environment> environment = environment_;
    view_->add_WebResourceRequested(
        handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [this, environment](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
              ComPtr<ICoreWebView2WebResourceRequest> request;
              args->get_Request(&request);
              const std::string uri = text_of([&](LPWSTR* out) { return request->get_Uri(out); });
              COREWEBVIEW2_WEB_RESOURCE_CONTEXT context{};
              args->get_ResourceContext(&context);
              contexts_.emplace_back(uri, context);
              const bool download = uri == "https://standin.test/report.csv";
              if (download) {
                ComPtr<ICoreWebView2WebResourceResponse> response;
                environment->CreateWebResourceResponse(
                    nullptr, 200, L"OK",
                    L"Content-Type: text/csv\r\nContent-Disposition: attachment; "
                    L"filename=report.csv",
                    &response);
                args->put_Response(response.Get());
                return S_OK;
              }
              const bool page = uri == "https://standin.test/";
              const bool frame = uri == "https://standin.test/frame";
              const std::string body = page ? kPage : frame ? kFrame : "";
              ComPtr<IStream> stream;
              stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                              static_cast<UINT>(body.size())));
              ComPtr<ICoreWebView2WebResourceResponse> response;
              environment->CreateWebResourceResponse(
                  stream.Get(), page || frame ? 200 : 404, page || frame ? L"OK" : L"Not Found",
                  page || frame ? L"Content-Type: text/html" : L"X-Probe: yes", &response);
              args->put_Response(response.Get());
              return S_OK;
            })
            .Get(),
        &token);
  }

  static fs::path root() { return fs::temp_directory_path() / L"kelvra-standin-runtime"; }

  // The result ExecuteScript hands its completion.
  std::pair<HRESULT, std::string> execute(const wchar_t* script) {
    HRESULT result = E_PENDING;
    std::string json;
    view_->ExecuteScript(
        script,
        handler<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT done, LPCWSTR value) {
          result = done;
          json = value ? to_utf8(value) : "";
          return S_OK;
        }).Get());
    pump_until([&] { return result != E_PENDING; });
    return {result, json};
  }

  // A connection of the test's own to the browser, through the port Chromium wrote down.
  std::unique_ptr<DevTools> browser() {
    std::ifstream file(folder_ / L"EBWebView" / L"DevToolsActivePort");
    int port = 0;
    std::string path;
    file >> port >> path;
    return DevTools::connect(static_cast<std::uint16_t>(port), path, {});
  }

  static inline CreateEnvironment create_ = nullptr;
  static inline HWND window_ = nullptr;
  fs::path folder_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  std::vector<Message> messages_;
  std::vector<std::pair<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> contexts_;
  Failures failures_;
};

TEST_F(StandInRuntime, ServesThePageAndCarriesItsMessagesAsWebView2Does) {
  ASSERT_EQ(view_->Navigate(L"https://standin.test/"), S_OK);
  ASSERT_TRUE(pump_until([&] { return messages_.size() >= 3; }));
  // The top document's three, in order; the frame's never reach the view's event.
  ASSERT_EQ(messages_.size(), 3u);
  for (const Message& message : messages_) EXPECT_EQ(message.source, "https://standin.test/");
  EXPECT_EQ(messages_[0].json, "\"text \\ud800\"");
  EXPECT_EQ(messages_[0].as_string_result, S_OK);
  EXPECT_EQ(messages_[0].as_string, "text \xEF\xBF\xBD");
  EXPECT_EQ(messages_[1].json, "{\"n\":1}");
  EXPECT_EQ(messages_[1].as_string_result, E_INVALIDARG);
  // Status, reason phrase and headers as the shell's response gave them.
  EXPECT_EQ(messages_[2].as_string, "404 Not Found yes");
  const std::vector<std::pair<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> contexts{
      {"https://standin.test/", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT},
      {"https://standin.test/frame", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT},
      // Chromium's Fetch domain calls a fetch() request "XHR"; WebView2 would say FETCH.
      {"https://standin.test/missing", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST}};
  for (const auto& expected : contexts)
    EXPECT_NE(std::find(contexts_.begin(), contexts_.end(), expected), contexts_.end())
        << expected.first << " as " << expected.second << ", seen: " << [&] {
             std::string seen;
             for (const auto& [uri, context] : contexts_)
               seen += uri + " " + std::to_string(context) + "; ";
             return seen;
           }();
  EXPECT_EQ(text_of([&](LPWSTR* out) { return view_->get_Source(out); }), "https://standin.test/");
}

TEST_F(StandInRuntime, ExecuteScriptAnswersWithTheResultAsJson) {
  const std::pair<const wchar_t*, const char*> cases[] = {
      {L"1 + 1", "2"},
      {L"'say \"hi\"'", "\"say \\\"hi\\\"\""},
      {L"({ a: [1, null] })", "{\"a\":[1,null]}"},
      {L"undefined", "null"},
      {L"throw new Error('no')", "null"},
  };
  for (const auto& [script, json] : cases) {
    const auto [result, value] = execute(script);
    EXPECT_EQ(result, S_OK) << to_utf8(script);
    EXPECT_EQ(value, json) << to_utf8(script);
  }
  // Chromium answers a lone surrogate as "\ud800", which is no JSON nlohmann reads.
  const auto [result, value] = execute(L"'a\\ud800b\\ud83d\\ude00'");
  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(value,
            "\"a\xEF\xBF\xBD"
            "b\xF0\x9F\x98\x80\"");
}

TEST_F(StandInRuntime, ACrashedRendererIsReportedAndReloadBringsThePageBack) {
  ASSERT_EQ(view_->Navigate(L"https://standin.test/"), S_OK);
  ASSERT_TRUE(pump_until([&] { return messages_.size() >= 3; }));
  view_->CallDevToolsProtocolMethod(L"Page.crash", L"{}", nullptr);
  ASSERT_TRUE(pump_until([&] { return !failures_.empty(); }));
  EXPECT_EQ(failures_.front().first, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  EXPECT_EQ(failures_.front().second, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
  messages_.clear();
  ASSERT_EQ(view_->Reload(), S_OK);
  EXPECT_TRUE(pump_until([&] { return messages_.size() >= 3; }));
}

TEST_F(StandInRuntime, ADownloadIsOfferedToTheShellAndCancelledWhenItSaysSo) {
  ComPtr<ICoreWebView2_4> view;
  ASSERT_EQ(
      view_->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(view.GetAddressOf())),
      S_OK);
  std::vector<std::string> offered;
  ComPtr<ICoreWebView2DownloadStartingEventHandler> on_download;
  on_download.Attach(new ViewEventHandler<ICoreWebView2DownloadStartingEventHandler,
                                          ICoreWebView2DownloadStartingEventArgs>(
      IID_ICoreWebView2DownloadStartingEventHandler,
      [&](ICoreWebView2DownloadStartingEventArgs* args) {
        offered.push_back(text_of([&](LPWSTR* out) { return args->get_ResultFilePath(out); }));
        args->put_Cancel(TRUE);
      }));
  EventRegistrationToken token;
  ASSERT_EQ(view->add_DownloadStarting(on_download.Get(), &token), S_OK);
  ASSERT_EQ(view_->Navigate(L"https://standin.test/"), S_OK);
  ASSERT_TRUE(pump_until([&] { return messages_.size() >= 3; }));
  execute(L"location.href = '/report.csv'");
  ASSERT_TRUE(pump_until([&] { return !offered.empty(); }));
  EXPECT_EQ(offered.front(), "report.csv");
  // A download is no navigation: the page stays.
  EXPECT_EQ(execute(L"location.pathname").second, "\"/\"");
}

TEST_F(StandInRuntime, ABrowserThatEndsIsReportedOnceAndTheViewRefusesWork) {
  const auto connection = browser();
  ASSERT_NE(connection, nullptr);
  connection->call("Browser.close", Json::object(), {}, {});
  ASSERT_TRUE(pump_until([&] { return !failures_.empty(); }));
  EXPECT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_.front().first, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  // A completion still comes, with a failure, as every call's does.
  const auto [result, value] = execute(L"1");
  EXPECT_TRUE(FAILED(result));
}

}  // namespace
