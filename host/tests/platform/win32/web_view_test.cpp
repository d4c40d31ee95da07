// The WebView2 glue of the shell, in a real window, against a double of the runtime handed to
// the shell in place of the loader's entry point.

#include <gtest/gtest.h>
#include <windows.h>
#include <wtsapi32.h>  // after windows.h, which it needs

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/away.hpp"
#include "app/host_commands.hpp"
#include "assets/asset_handler.hpp"
#include "assets/asset_table.hpp"
#include "assets/brotli.hpp"
#include "channel/router.hpp"
#include "platform/away.hpp"
#include "platform/win32/fake_webview2.hpp"
#include "platform/win32/main_thread.hpp"
#include "platform/win32/message_channel.hpp"
#include "platform/win32/shell.hpp"
#include "sql/bridge.hpp"
#include "support/temp_dir.hpp"

namespace kelvra::platform {
namespace {

using testing::FakeRuntime;

const std::string kPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><body><div id=\"root\"></div></body></html>\n";
const std::string kScript = "const x = 1;\nexport default x;\n";
const std::string kRain = std::string("\xFF\xF1\x4C\x80\x2E\x7F\xFC", 7) + "audio frames";
const std::string kLogo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg/>";

// A small table packed the way the build packs the page's.
class Table {
 public:
  Table() {
    add("/index.html", kPage);
    add("/assets/index-abc.js", kScript);
    add("/rain.aac", kRain);
    add("/justlogo.svg", kLogo);
    for (std::size_t i = 0; i < keys_.size(); ++i) entries_.push_back({keys_[i], storage_[i]});
    table_ = std::make_unique<assets::AssetTable>(entries_);
  }
  const assets::AssetTable& get() const { return *table_; }

 private:
  void add(std::string key, const std::string& content) {
    storage_.push_back(
        assets::brotli_compress(std::vector<std::uint8_t>(content.begin(), content.end())).value());
    keys_.push_back(std::move(key));
  }
  std::vector<std::string> keys_;
  std::vector<std::vector<std::uint8_t>> storage_;
  std::vector<assets::AssetEntry> entries_;
  std::unique_ptr<assets::AssetTable> table_;
};

class WebViewTest : public ::testing::Test {
 protected:
  WebViewTest()
      : handler_(table_.get(), config_.scheme, diagnostics_),
        shell_(config_, router_, handler_,
               ShellSeams{&FakeRuntime::create_environment,
                          [this](const std::string& uri) { opened_.push_back(uri); },
                          [this] { return idle_ms_; }},
               [this](HWND, HRESULT result, const std::string& what) {
                 failures_.push_back({result, what});
               }) {
    router_.add_plugin("sql", sql::Bridge::create(home_.path()));
    router_.set_command_handler([](const std::string& cmd, const channel::Json& message) {
      return app::host_command(cmd, message);
    });
    // As the program registers them.
    router_.add_command("awaySources",
                        [away = desktop_away_watch()](const channel::Json&, channel::Reply reply) {
                          reply(app::away_sources_answer(away.sources()));
                        });
    router_.add_command("watchAway", [away = desktop_away_watch()](const channel::Json& message,
                                                                   channel::Reply reply) {
      reply(app::watch_away(message, away.watch));
    });
  }
  ~WebViewTest() override { router_.shutdown(); }

  // Opens the shell and lets the runtime double finish creating the view.
  void open() {
    options_.data_dir = home_.path() / "webview";
    options_.language = L"de-DE";
    ASSERT_TRUE(shell_.open(options_));
    runtime_.settle();
    ASSERT_TRUE(failures_.empty()) << failures_.front().second;
    ASSERT_NE(runtime_.view(), nullptr);
  }

  void settle_until_executed(std::size_t count) {
    runtime_.settle([&] { return runtime_.executed.size() >= count; });
  }

  struct Failure {
    HRESULT result;
    std::string what;
  };

  test_support::TempDir home_;
  MainThread main_thread_;
  FakeRuntime runtime_;
  app::HostConfig config_;
  Table table_;
  std::ostringstream diagnostics_;
  assets::AssetHandler handler_;
  channel::Router router_;
  std::vector<std::string> opened_;
  std::vector<std::pair<HRESULT, std::string>> failures_;
  WebViewOptions options_;
  std::optional<std::int64_t> idle_ms_ = 0;
  Shell shell_;
};

TEST_F(WebViewTest, TheEnvironmentHasTheUsersFolderLanguageAndTheFixedArguments) {
  open();
  EXPECT_EQ(runtime_.user_data_folder, options_.data_dir.wstring());
  EXPECT_EQ(runtime_.language, L"de-DE");
  EXPECT_EQ(runtime_.browser_arguments,
            L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            L"--autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(runtime_.parent, shell_.window());
  EXPECT_TRUE(runtime_.visible);
}

TEST_F(WebViewTest, TheEntryFunctionIsInstalledBeforeTheFirstNavigation) {
  open();
  ASSERT_EQ(runtime_.scripts.size(), 1u);
  EXPECT_EQ(to_utf8(runtime_.scripts.front()), MessageChannel::entry_script());
  EXPECT_NE(runtime_.scripts.front().find(L"window.chrome.webview"), std::wstring::npos);
  EXPECT_NE(runtime_.scripts.front().find(L"__kelvraInvoke"), std::wstring::npos);
  const std::vector<std::string> expected{"script added", "script ready",
                                          "navigate https://kelvra.localhost/"};
  EXPECT_EQ(runtime_.events, expected);
  EXPECT_EQ(runtime_.source, L"https://kelvra.localhost/");
}

TEST_F(WebViewTest, AssetsAreServedWithTheSameRulesAsOnLinux) {
  open();
  EXPECT_EQ(runtime_.filters, std::vector<std::wstring>{L"https://kelvra.localhost/*"});
  struct Case {
    const wchar_t* uri;
    const char* type;
    std::string body;
  };
  const Case cases[] = {
      {L"https://kelvra.localhost/", "text/html", kPage},
      {L"https://kelvra.localhost/index.html", "text/html", kPage},
      {L"https://kelvra.localhost/assets/index-abc.js?x=1#y", "text/javascript", kScript},
      {L"https://kelvra.localhost/rain.aac/", "audio/aac", kRain},
      {L"https://kelvra.localhost/justlogo.svg", "image/svg+xml", kLogo},
      // Router addresses and missing files get the page; the type follows the asked path.
      {L"https://kelvra.localhost/data", "text/html", kPage},
      {L"https://kelvra.localhost/favicon.svg", "image/svg+xml", kPage},
      {L"https://kelvra.localhost/../index.html", "text/html", kPage},
  };
  for (const Case& c : cases) {
    const auto response = runtime_.request(c.uri);
    ASSERT_TRUE(response) << to_utf8(c.uri);
    EXPECT_EQ(response->status, 200) << to_utf8(c.uri);
    EXPECT_EQ(response->reason, L"OK") << to_utf8(c.uri);
    EXPECT_EQ(response->headers.at("Content-Type"), c.type) << to_utf8(c.uri);
    EXPECT_EQ(response->headers.at("Access-Control-Allow-Origin"), "https://kelvra.localhost")
        << to_utf8(c.uri);
    EXPECT_EQ(response->headers.count("Content-Security-Policy"), 0u);
    EXPECT_EQ(response->body, c.body) << to_utf8(c.uri);
  }
  EXPECT_NE(diagnostics_.str().find("Asset `data` not found; fallback to data.html"),
            std::string::npos)
      << diagnostics_.str();
  // Addresses outside the origin are not the handler's to answer.
  EXPECT_FALSE(runtime_.request(L"https://kelvra.localhost:8443/index.html"));
}

TEST_F(WebViewTest, WhatTheFilterLetsThroughIsAlwaysAnsweredNeverLeftToTheNetwork) {
  open();
  // Addresses the origin check refuses (an escape that is not one, a backslash that would start
  // another host) and one the assets answer with the page.
  for (const wchar_t* uri :
       {L"https://kelvra.localhost/%zz", L"https://kelvra.localhost/\\evil.example/",
        L"https://kelvra.localhost/a b"}) {
    const auto response = runtime_.request(uri);
    ASSERT_TRUE(response) << to_utf8(uri);
    EXPECT_TRUE(response->status == 200 || response->status == 404) << to_utf8(uri);
    EXPECT_EQ(response->reason, response->status == 200 ? L"OK" : L"Not Found") << to_utf8(uri);
  }
}

TEST_F(WebViewTest, TheBrowserAroundThePageIsLockedDown) {
  open();
  const std::map<std::string, BOOL> locked{
      {"AreDevToolsEnabled", FALSE},       {"IsStatusBarEnabled", FALSE},
      {"AreHostObjectsAllowed", FALSE},    {"AreDefaultContextMenusEnabled", FALSE},
      {"IsZoomControlEnabled", FALSE},     {"AreBrowserAcceleratorKeysEnabled", FALSE},
      {"IsGeneralAutofillEnabled", FALSE}, {"IsPasswordAutosaveEnabled", FALSE},
      {"IsPinchZoomEnabled", FALSE},
  };
  EXPECT_EQ(runtime_.settings, locked);
  EXPECT_FALSE(runtime_.allow_external_drop);
  for (const auto kind :
       {COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS,
        COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ,
        COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION})
    EXPECT_EQ(runtime_.ask_permission(kind), COREWEBVIEW2_PERMISSION_STATE_DENY) << kind;
  const testing::Download download = runtime_.start_download(L"https://kelvra.localhost/x.bin");
  EXPECT_TRUE(download.cancelled);
  EXPECT_TRUE(download.handled);

  // With the browser's keys off, the shell's own Ctrl+Q still reaches it.
  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  EXPECT_TRUE(runtime_.press_key('Q'));
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

TEST_F(WebViewTest, AnAnswerThePageCouldNotTakeFailsItsCommandInstead) {
  open();
  runtime_.failing_executions = 1;
  runtime_.post_message(L"https://kelvra.localhost/",
                        LR"({"cmd":"greet","callback":11,"error":12,"name":"Ada"})");
  settle_until_executed(2);
  ASSERT_EQ(runtime_.executed.size(), 2u);
  EXPECT_NE(runtime_.executed[0].find("window[\"_11\"]"), std::string::npos);
  EXPECT_NE(runtime_.executed[1].find("window[\"_12\"]"), std::string::npos)
      << runtime_.executed[1];
  EXPECT_NE(runtime_.executed[1].find("the host's answer could not reach the page"),
            std::string::npos);

  // When that fails too, or the message named no failure callback, nothing more is tried.
  runtime_.failing_executions = 2;
  runtime_.post_message(L"https://kelvra.localhost/",
                        LR"({"cmd":"greet","callback":21,"error":22,"name":"Ada"})");
  settle_until_executed(4);
  runtime_.failing_executions = 1;
  runtime_.post_message(L"https://kelvra.localhost/", L"{\"cmd\":");
  settle_until_executed(5);
  runtime_.settle();
  EXPECT_EQ(runtime_.executed.size(), 5u);
}

TEST_F(WebViewTest, ADeadRendererGetsThePageLoadedAgainWithTheMark) {
  open();
  runtime_.fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  runtime_.settle();
  ASSERT_TRUE(failures_.empty()) << failures_.front().second;
  EXPECT_EQ(runtime_.events.back(), "navigate https://kelvra.localhost/?recovered=1");
  EXPECT_EQ(runtime_.source, L"https://kelvra.localhost/?recovered=1");
  EXPECT_EQ(runtime_.controllers_created, 1);
  // Processes the runtime starts again by itself are left to it.
  const std::size_t events = runtime_.events.size();
  runtime_.fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED);
  runtime_.fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
  runtime_.settle();
  EXPECT_EQ(runtime_.events.size(), events);

  runtime_.post_message(L"https://kelvra.localhost/",
                        LR"({"cmd":"greet","callback":1,"error":2,"name":"Ada"})");
  settle_until_executed(1);
  EXPECT_EQ(runtime_.executed.size(), 1u);
}

TEST_F(WebViewTest, AnExitedBrowserGetsTheViewMadeAgainLockedDownWithThePageAndItsMark) {
  open();
  runtime_.fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  runtime_.settle([&] {
    return runtime_.controllers_created == 2 &&
           runtime_.source.find(L"?recovered") != std::wstring::npos;
  });
  ASSERT_TRUE(failures_.empty()) << failures_.front().second;
  EXPECT_TRUE(runtime_.controller_closed);
  EXPECT_EQ(runtime_.environments_created, 2);
  EXPECT_EQ(runtime_.controllers_created, 2);
  EXPECT_EQ(runtime_.parent, shell_.window());
  EXPECT_EQ(runtime_.settings.at("AreDevToolsEnabled"), FALSE);
  EXPECT_EQ(runtime_.settings.size(), 9u);
  const std::vector<std::string> last(runtime_.events.end() - 3, runtime_.events.end());
  const std::vector<std::string> expected{"script added", "script ready",
                                          "navigate https://kelvra.localhost/?recovered=1"};
  EXPECT_EQ(last, expected);
  runtime_.post_message(L"https://kelvra.localhost/?recovered=1",
                        LR"({"cmd":"greet","callback":1,"error":2,"name":"Ada"})");
  settle_until_executed(1);
  EXPECT_EQ(runtime_.executed.size(), 1u);
}

TEST_F(WebViewTest, APageThatKeepsDyingEndsTheShellWithAReason) {
  open();
  for (int i = 0; i < 3; ++i) {
    runtime_.fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    runtime_.settle();
  }
  ASSERT_TRUE(failures_.empty()) << failures_.front().second;
  ASSERT_NE(shell_.window(), nullptr);
  runtime_.fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
  runtime_.settle();
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_.front().second, "the page's renderer failed too often");
  EXPECT_EQ(shell_.window(), nullptr);
}

TEST_F(WebViewTest, ACommandIsRoutedAndAnsweredExactlyOnceThroughExecuteScript) {
  open();
  runtime_.post_message(L"https://kelvra.localhost/",
                        LR"({"cmd":"greet","callback":11,"error":12,"name":"Ada"})");
  settle_until_executed(1);
  ASSERT_EQ(runtime_.executed.size(), 1u);
  EXPECT_NE(runtime_.executed[0].find("window[\"_11\"]"), std::string::npos)
      << runtime_.executed[0];
  EXPECT_NE(runtime_.executed[0].find("Hello, Ada!"), std::string::npos);

  // The database answers from its worker; the answer reaches the view on the UI thread.
  runtime_.post_message(
      L"https://kelvra.localhost/data",
      LR"({"cmd":"plugin:sql|load","callback":21,"error":22,"db":"sqlite:test.db"})");
  settle_until_executed(2);
  ASSERT_EQ(runtime_.executed.size(), 2u);
  EXPECT_NE(runtime_.executed[1].find("window[\"_21\"]"), std::string::npos)
      << runtime_.executed[1];
  EXPECT_NE(runtime_.executed[1].find("\"sqlite:test.db\""), std::string::npos);
  EXPECT_EQ(runtime_.executed_on[1], GetCurrentThreadId());

  // A malformed message is reported on the console, never answered.
  runtime_.post_message(L"https://kelvra.localhost/", L"{\"cmd\":");
  settle_until_executed(3);
  ASSERT_EQ(runtime_.executed.size(), 3u);
  EXPECT_TRUE(runtime_.executed[2].starts_with("console.error(")) << runtime_.executed[2];
  runtime_.settle();
  EXPECT_EQ(runtime_.executed.size(), 3u);
}

// The page's news of the user, as the page's listener receives it: the detail's name and instant.
std::string host_action_of(const std::string& script) {
  const auto start = script.find("{\"at\":");
  if (!script.starts_with("document.dispatchEvent(") || start == std::string::npos) return "";
  return script.substr(start, script.find('}', start) - start + 1);
}

TEST_F(WebViewTest, LockSuspendAndIdleTimeReachThePageOnlyWhileItWatches) {
  open();
  const HWND window = shell_.window();
  const auto page_says = [&](const wchar_t* message) {
    const std::size_t before = runtime_.executed.size();
    runtime_.post_message(L"https://kelvra.localhost/", message);
    settle_until_executed(before + 1);
    return runtime_.executed.back();
  };
  EXPECT_NE(page_says(LR"({"cmd":"awaySources","callback":1,"error":2})")
                .find(R"({"available":true,"reason":""})"),
            std::string::npos);
  const auto news = [&](UINT message, WPARAM wparam) {
    const std::size_t before = runtime_.executed.size();
    PostMessageW(window, message, wparam, 0);
    // The window tells the page while it handles the message, so once the loop has run dry
    // whatever it was going to say has been said.
    runtime_.settle();
    return runtime_.executed.size() > before ? host_action_of(runtime_.executed.back()) : "";
  };

  // Not watched: nothing is said.
  EXPECT_EQ(news(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK), "");
  EXPECT_EQ(news(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK), "");

  EXPECT_NE(page_says(LR"({"cmd":"watchAway","callback":3,"error":4,"idleSeconds":60})")
                .find("window[\"_3\"]"),
            std::string::npos);
  const auto name_of = [](const std::string& detail) {
    return detail.substr(detail.find("\"name\":") + 7);
  };
  EXPECT_EQ(name_of(news(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK)), "\"away\"}");
  EXPECT_EQ(name_of(news(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK)), "\"back\"}");
  EXPECT_EQ(name_of(news(WM_POWERBROADCAST, PBT_APMSUSPEND)), "\"away\"}");
  EXPECT_EQ(name_of(news(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC)), "\"back\"}");

  // Idle for two minutes: away as of the last input, two minutes before now.
  idle_ms_ = 120'000;
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::string away = news(WM_TIMER, kIdleTimer);
  ASSERT_EQ(name_of(away), "\"away\"}");
  const long long at = std::stoll(away.substr(6));
  EXPECT_LE(std::llabs(at - (before - 120'000)), 2'000) << away;
  idle_ms_ = 500;
  EXPECT_EQ(name_of(news(WM_TIMER, kIdleTimer)), "\"back\"}");

  // Stopped: the idle time is no longer read and the window's messages say nothing.
  page_says(LR"({"cmd":"watchAway","callback":5,"error":6,"idleSeconds":0})");
  idle_ms_ = 600'000;
  EXPECT_EQ(news(WM_TIMER, kIdleTimer), "");
  EXPECT_EQ(news(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK), "");
}

TEST_F(WebViewTest, MessagesFromAnotherOriginOrUnderAForeignPageAreRefused) {
  open();
  const std::wstring greet = LR"({"cmd":"greet","callback":1,"error":2,"name":"Eve"})";
  for (const wchar_t* from :
       {L"https://evil.example/", L"https://kelvra.localhost:8443/", L"http://kelvra.localhost/",
        L"https://kelvra.localhost.evil.example/", L"about:blank", L""}) {
    runtime_.post_message(from, greet);
  }
  // A frame of the private origin inside a foreign top-level document.
  runtime_.source = L"https://evil.example/";
  runtime_.post_message(L"https://kelvra.localhost/", greet);
  runtime_.settle();
  EXPECT_TRUE(runtime_.executed.empty()) << runtime_.executed.front();

  // The same message from the page itself is answered.
  runtime_.source = L"https://kelvra.localhost/";
  runtime_.post_message(L"https://kelvra.localhost/", greet);
  settle_until_executed(1);
  EXPECT_EQ(runtime_.executed.size(), 1u);
}

TEST_F(WebViewTest, NavigationStaysOnThePrivateOriginAndUserLinksGoToTheShell) {
  open();
  struct Case {
    const wchar_t* uri;
    bool user;
    bool frame;
    bool cancelled;
    bool opened;
  };
  const Case cases[] = {
      {L"https://kelvra.localhost/data", false, false, false, false},
      {L"https://kelvra.localhost/who", true, true, false, false},
      {L"https://example.com/", true, false, true, true},
      {L"http://example.com/page", true, false, true, true},
      {L"https://example.com/", false, false, true, false},
      {L"https://example.com/frame", true, true, true, true},
      {L"https://example.com/ad", false, true, true, false},
      {L"file:///C:/Windows/win.ini", true, false, true, false},
      {L"mailto:someone@example.com", true, false, true, false},
      {L"https://kelvra.localhost:8443/", true, false, true, true},
  };
  for (const Case& c : cases) {
    opened_.clear();
    EXPECT_EQ(runtime_.navigate(c.uri, c.user, c.frame).cancelled, c.cancelled) << to_utf8(c.uri);
    EXPECT_EQ(opened_,
              c.opened ? std::vector<std::string>{to_utf8(c.uri)} : std::vector<std::string>{})
        << to_utf8(c.uri);
  }
}

TEST_F(WebViewTest, NewWindowsAreRefusedAndUserLinksGoToTheShell) {
  open();
  EXPECT_TRUE(runtime_.open_window(L"https://example.com/", true));
  EXPECT_EQ(opened_, std::vector<std::string>{"https://example.com/"});
  opened_.clear();
  EXPECT_TRUE(runtime_.open_window(L"https://example.com/", false));
  EXPECT_TRUE(runtime_.open_window(L"https://kelvra.localhost/data", true));
  EXPECT_TRUE(opened_.empty());
}

TEST_F(WebViewTest, TheViewFollowsTheWindowsClientArea) {
  open();
  const auto client_of = [&] {
    RECT client{};
    GetClientRect(shell_.window(), &client);
    return client;
  };
  RECT client = client_of();
  EXPECT_TRUE(EqualRect(&runtime_.bounds, &client));
  const UINT dpi = GetDpiForWindow(shell_.window());
  EXPECT_EQ(client.right, MulDiv(800, static_cast<int>(dpi), 96));
  EXPECT_EQ(client.bottom, MulDiv(600, static_cast<int>(dpi), 96));

  SetWindowPos(shell_.window(), nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
  runtime_.settle();
  client = client_of();
  EXPECT_GT(client.right, 900);
  EXPECT_TRUE(EqualRect(&runtime_.bounds, &client));
}

TEST_F(WebViewTest, CtrlQInThePageClosesTheWindow) {
  open();
  BYTE keys[256] = {};
  SetKeyboardState(keys);
  EXPECT_FALSE(runtime_.press_key('Q'));
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  EXPECT_FALSE(runtime_.press_key('W'));
  ASSERT_NE(shell_.window(), nullptr);
  EXPECT_TRUE(runtime_.press_key('Q'));
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  runtime_.settle();
  EXPECT_EQ(shell_.window(), nullptr);
  EXPECT_TRUE(runtime_.controller_closed);
}

TEST_F(WebViewTest, ClosingTheWindowClosesTheViewAndLaterAnswersGoNowhere) {
  open();
  runtime_.post_message(
      L"https://kelvra.localhost/",
      LR"({"cmd":"plugin:sql|load","callback":3,"error":4,"db":"sqlite:late.db"})");
  DestroyWindow(shell_.window());
  runtime_.settle();
  EXPECT_EQ(shell_.window(), nullptr);
  router_.shutdown();
  runtime_.settle();
  EXPECT_TRUE(runtime_.executed.empty());
}

class WebViewFailureTest : public WebViewTest {};

TEST_F(WebViewFailureTest, NoRuntimeFailsAtOnceAndClosesTheWindow) {
  runtime_.create_result = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  options_.data_dir = home_.path();
  EXPECT_FALSE(shell_.open(options_));
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_TRUE(means_no_runtime(failures_.front().first));
  EXPECT_EQ(shell_.window(), nullptr);
}

TEST_F(WebViewFailureTest, AnEnvironmentThatKeepsFailingIsReportedOnceAndClosesTheWindow) {
  runtime_.environment_result = E_ACCESSDENIED;
  options_.data_dir = home_.path();
  EXPECT_TRUE(shell_.open(options_));
  runtime_.settle([&] { return !failures_.empty(); });
  runtime_.settle();
  EXPECT_EQ(runtime_.environments_created, kEnvironmentAttempts);
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_.front().first, E_ACCESSDENIED);
  EXPECT_FALSE(means_no_runtime(failures_.front().first));
  EXPECT_EQ(failures_.front().second, "the WebView2 environment could not be created");
  EXPECT_EQ(shell_.window(), nullptr);
}

TEST_F(WebViewFailureTest, AnEnvironmentRefusedForAMomentIsAskedForAgain) {
  for (const bool at_once : {true, false}) {
    FakeRuntime runtime;
    std::vector<std::pair<HRESULT, std::string>> failures;
    auto shell = std::make_unique<Shell>(config_, router_, handler_,
                                         ShellSeams{&FakeRuntime::create_environment, {}},
                                         [&](HWND, HRESULT result, const std::string& what) {
                                           failures.push_back({result, what});
                                         });
    (at_once ? runtime.create_result : runtime.environment_result) =
        HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    runtime.failing_environments = kEnvironmentAttempts - 1;
    options_.data_dir = home_.path();
    ASSERT_TRUE(shell->open(options_));
    runtime.settle([&] { return runtime.source == L"https://kelvra.localhost/"; });
    EXPECT_TRUE(failures.empty()) << at_once << " " << failures.front().second;
    EXPECT_EQ(runtime.environments_created, kEnvironmentAttempts) << at_once;
    EXPECT_EQ(runtime.source, L"https://kelvra.localhost/") << at_once;
    // The window's going posts WM_QUIT, which must not reach the next test's loops.
    shell.reset();
    runtime.settle();
  }
}

// A runtime that refuses any part of the lock-down never shows the page.
class LockDownFailureTest : public WebViewTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(LockDownFailureTest, FailsTheStartWithAReason) {
  runtime_.failing_setting = GetParam();
  options_.data_dir = home_.path();
  ASSERT_TRUE(shell_.open(options_));
  runtime_.settle();
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_.front().second, "the web view's browser features could not be turned off");
  EXPECT_TRUE(FAILED(failures_.front().first));
  EXPECT_EQ(shell_.window(), nullptr);
  for (const std::string& event : runtime_.events) EXPECT_FALSE(event.starts_with("navigate"));
}

INSTANTIATE_TEST_SUITE_P(Calls, LockDownFailureTest,
                         ::testing::Values("get_Settings", "AreDevToolsEnabled",
                                           "IsPinchZoomEnabled"));

}  // namespace
}  // namespace kelvra::platform
