// The real kelvra.exe with the stand-in WebView2 runtime beside it, started under wine as a user
// starts it: the page it serves draws in a real Chromium, reached here through the DevTools port
// the stand-in gave it. KELVRA_EXE names the program, KELVRA_STANDIN the stand-in's DLL.

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "standin/devtools.hpp"

namespace {

namespace fs = std::filesystem;
using kelvra::standin::DevTools;
using kelvra::standin::http_get;
using kelvra::standin::Json;

// Polls `condition` until it holds, for at most 90 s (a cold Chromium profile under wine on a
// loaded machine takes a while).
bool wait_until(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return condition();
}

fs::path from_environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? fs::path(value) : fs::path();
}

fs::path known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> folder(raw, &CoTaskMemFree);
  return folder ? fs::path(folder.get()) : fs::path();
}

std::uint16_t unused_port() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  closesocket(probe);
  return ntohs(address.sin_port);
}

// The DevTools path of a ws://host:port/path address.
std::string path_of(const std::string& url) {
  const std::size_t slash = url.find('/', url.find("//") + 2);
  return slash == std::string::npos ? std::string() : url.substr(slash);
}

// This process's environment with one more variable, for the child alone: the test's own
// environment stays as it is.
std::wstring environment_with(const std::wstring& name, const std::wstring& value) {
  const std::wstring prefix = name + L"=";
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1)
    if (std::wstring_view(entry).rfind(prefix, 0) != 0) {
      block += entry;
      block += L'\0';
    }
  FreeEnvironmentStringsW(strings);
  block += prefix;
  block += value;
  block += L'\0';
  block += L'\0';
  return block;
}

class KelvraWithStandIn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path exe = from_environment(L"KELVRA_EXE");
    const fs::path standin = from_environment(L"KELVRA_STANDIN");
    ASSERT_TRUE(fs::is_regular_file(exe)) << "KELVRA_EXE does not name the program: " << exe;
    ASSERT_TRUE(fs::is_regular_file(standin)) << "KELVRA_STANDIN names no DLL: " << standin;
    // As installed: the program and its loader in one folder.
    folder_ = fs::temp_directory_path() / L"kelvra-standin-test";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(exe, folder_ / L"kelvra.exe");
    fs::copy_file(standin, folder_ / L"WebView2Loader.dll");
    database_ = known_folder(FOLDERID_RoamingAppData) / L"app.kelvra.Kelvra" / L"test.db";
    fs::remove(database_);

    port_ = unused_port();
    const std::wstring environment =
        environment_with(L"KELVRA_STANDIN_DEVTOOLS_PORT", std::to_wstring(port_));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const fs::path program = folder_ / L"kelvra.exe";
    std::wstring command = L"\"" + program.wstring() + L"\"";
    ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE,
                               CREATE_UNICODE_ENVIRONMENT, const_cast<wchar_t*>(environment.data()),
                               folder_.c_str(), &startup, &process_));
    CloseHandle(process_.hThread);

    // The page target once it shows the private origin.
    std::string page;
    ASSERT_TRUE(wait_until([&] {
      const auto list = http_get(port_, "/json/list");
      if (!list) return false;
      const Json targets = Json::parse(*list, nullptr, false);
      if (!targets.is_array()) return false;
      for (const Json& target : targets)
        if (target.value("type", "") == "page" &&
            target.value("url", "").rfind("https://kelvra.localhost/", 0) == 0)
          page = path_of(target.value("webSocketDebuggerUrl", ""));
      return !page.empty();
    })) << "no page at https://kelvra.localhost/ on DevTools port "
        << port_;
    page_ = DevTools::connect(port_, page, {}).release();
    ASSERT_NE(page_, nullptr);
  }

  static void TearDownTestSuite() {
    delete page_;
    page_ = nullptr;
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(process_.hProcess, 99);
      CloseHandle(process_.hProcess);
      process_.hProcess = nullptr;
    }
  }

  // The value of `expression` in the page, awaited when it is a promise.
  static Json evaluate(const std::string& expression) {
    const Json answer = page_->call_and_wait(
        "Runtime.evaluate",
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    const Json result = answer.value("result", Json::object());
    if (result.contains("exceptionDetails")) return Json{{"thrown", result["exceptionDetails"]}};
    return result.value("result", Json::object()).value("value", Json());
  }

  static Json browser(const std::string& method) {
    const auto version = http_get(port_, "/json/version");
    const Json endpoint = version ? Json::parse(*version, nullptr, false) : Json();
    if (!endpoint.is_object()) return Json::object();
    const auto connection =
        DevTools::connect(port_, path_of(endpoint.value("webSocketDebuggerUrl", "")), {});
    if (!connection) return Json::object();
    const Json answer = connection->call_and_wait(method);
    return answer.contains("result") ? answer["result"] : Json::object();
  }

  // The command line of Chromium's browser process, read from Linux's /proc through wine's Z:.
  static std::string browser_command_line() {
    for (const Json& process : browser("SystemInfo.getProcessInfo").value("processInfo", Json()))
      if (process.value("type", "") == "browser") {
        std::ifstream file(
            fs::path(L"Z:\\proc\\" + std::to_wstring(process.value("id", 0)) + L"\\cmdline"),
            std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (char& c : line)
          if (c == '\0') c = '\n';
        return line;
      }
    return {};
  }

  static inline fs::path folder_;
  static inline fs::path database_;
  static inline std::uint16_t port_ = 0;
  static inline PROCESS_INFORMATION process_{};
  static inline DevTools* page_ = nullptr;
};

TEST_F(KelvraWithStandIn, ChromiumRunsWithTheShellsOptions) {
  const std::string all = browser_command_line();
  // The folder the shell named (LocalAppData\app.kelvra.Kelvra), as the runtime lays it out.
  EXPECT_NE(all.find("/AppData/Local/app.kelvra.Kelvra/EBWebView\n"), std::string::npos) << all;
  EXPECT_NE(all.find("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("--lang="), std::string::npos) << all;
  EXPECT_NE(all.find("--remote-debugging-port=" + std::to_string(port_) + "\n"), std::string::npos)
      << all;
}

TEST_F(KelvraWithStandIn, ThePageDrawsHomeInASecureContextWithOnlyItsEntryFunction) {
  ASSERT_TRUE(wait_until([] {
    return evaluate("document.body.innerText.includes('Today Tasks')") == Json(true);
  })) << evaluate("document.body.innerText");
  EXPECT_EQ(evaluate("document.body.innerText.includes('25:00')"), Json(true));
  EXPECT_EQ(evaluate("location.origin"), Json("https://kelvra.localhost"));
  EXPECT_EQ(evaluate("isSecureContext"), Json(true));
  EXPECT_EQ(evaluate("typeof window.__kelvraInvoke"), Json("function"));
  // The binding behind chrome.webview is not left on the page's global object.
  EXPECT_EQ(evaluate("'__kelvraStandInPost' in window"), Json(false));
}

TEST_F(KelvraWithStandIn, ACommandReachesTheDatabaseInAppDataAndAnswers) {
  std::mt19937 random{std::random_device{}()};
  const auto token = static_cast<std::uint32_t>(random());
  // The page's own channel: a command with two one-shot callbacks, as invoke() sends it.
  const std::string script = R"JS(new Promise((resolve, reject) => {
    const call = (cmd, args) => new Promise((ok, bad) => {
      const [a, b] = crypto.getRandomValues(new Uint32Array(2));
      window["_" + a] = ok;
      window["_" + b] = bad;
      window.__kelvraInvoke({ cmd, callback: a, error: b, ...args });
    });
    call("plugin:sql|load", { db: "sqlite:test.db" })
      .then((db) => call("plugin:sql|execute", { db, values: [],
          query: "CREATE TABLE IF NOT EXISTS standin_probe (token INTEGER)" })
        .then(() => call("plugin:sql|execute", { db, values: [TOKEN],
          query: "INSERT INTO standin_probe (token) VALUES ($1)" }))
        .then(() => call("plugin:sql|select", { db, values: [TOKEN],
          query: "SELECT token FROM standin_probe WHERE token = $1" })))
      .then((rows) => resolve(rows), (error) => reject(String(error)));
  }))JS";
  std::string expression = script;
  for (std::size_t at; (at = expression.find("TOKEN")) != std::string::npos;)
    expression.replace(at, 5, std::to_string(token));
  const Json rows = evaluate(expression);
  ASSERT_EQ(rows, Json::parse("[{\"token\": " + std::to_string(token) + "}]")) << rows.dump();

  // The same row, read from the file by SQLite itself.
  ASSERT_TRUE(fs::is_regular_file(database_)) << database_;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(database_.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM standin_probe WHERE token = ?", -1,
                               &statement, nullptr),
            SQLITE_OK);
  sqlite3_bind_int64(statement, 1, token);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

// The view's bounds (the window's client area, 800 by 600 at 96 DPI) are the page's viewport.
TEST_F(KelvraWithStandIn, ThePageFillsTheWindowsClientArea) {
  EXPECT_TRUE(wait_until([] {
    return evaluate("[innerWidth, innerHeight]") == Json({800, 600});
  })) << evaluate("[innerWidth, innerHeight]");
}

// The shell handles every new window without one, so the popup Chromium opened goes again.
TEST_F(KelvraWithStandIn, AWindowThePageOpensIsClosed) {
  ASSERT_EQ(evaluate("(window.probe = window.open('https://example.invalid/')) !== null"),
            Json(true));
  EXPECT_TRUE(wait_until([] { return evaluate("window.probe.closed") == Json(true); }));
  EXPECT_EQ(evaluate("location.href"), Json("https://kelvra.localhost/"));
}

TEST_F(KelvraWithStandIn, ClosingTheWindowEndsTheProgramAndItsBrowser) {
  const HWND window = FindWindowW(L"app.kelvra.Kelvra", nullptr);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(process_.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(process_.hProcess, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(wait_until([] { return !http_get(port_, "/json/version"); }))
      << "Chromium still answers on port " << port_;
}

}  // namespace
