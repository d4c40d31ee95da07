#include "standin/browser.hpp"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

namespace kelvra::standin {
namespace {

constexpr UINT kRunQueued = WM_APP + 1;
constexpr const wchar_t* kClassName = L"app.kelvra.WebView2StandIn";

std::mutex ui_mutex;
HWND ui_window = nullptr;                    // guarded by ui_mutex
std::deque<std::function<void()>> ui_queue;  // guarded by ui_mutex

LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunQueued) return DefWindowProcW(window, message, wparam, lparam);
  while (true) {
    std::function<void()> work;
    {
      std::lock_guard lock(ui_mutex);
      if (ui_queue.empty()) return 0;
      work = std::move(ui_queue.front());
      ui_queue.pop_front();
    }
    // Nothing unwinds into the shell's message loop.
    try {
      work();
    } catch (...) {
    }
  }
}

std::wstring environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? value : L"";
}

// The Windows path wine maps a Unix path to, through its Z: drive.
std::wstring windows_path(const std::wstring& unix) {
  std::wstring path = L"Z:" + unix;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::wstring quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

// Chromium refuses to run as root with its sandbox on; wine runs as the user that started it.
bool running_as_root() {
  std::ifstream status(L"Z:\\proc\\self\\status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Uid:", 0) == 0) {
      std::istringstream fields(line.substr(4));
      int uid = -1;
      fields >> uid;
      return uid == 0;
    }
  return false;
}

std::string error_text(const Json& message) {
  if (!message.contains("error")) return {};
  const Json& error = message["error"];
  if (error.is_object() && error.contains("message") && error["message"].is_string())
    return error["message"].get<std::string>();
  return "error";
}

}  // namespace

void ensure_ui_thread() {
  std::lock_guard lock(ui_mutex);
  if (ui_window) return;
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = receive;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = kClassName;
  RegisterClassExW(&type);
  ui_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              type.hInstance, nullptr);
}

void post_to_ui(std::function<void()> work) {
  std::lock_guard lock(ui_mutex);
  if (!ui_window) return;
  ui_queue.push_back(std::move(work));
  PostMessageW(ui_window, kRunQueued, 0, 0);
}

EventRegistrationToken next_token() {
  static std::int64_t count = 0;
  return EventRegistrationToken{++count};
}

std::string unix_path(const std::wstring& windows) {
  using Convert = char*(CDECL*)(LPCWSTR);
  const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return {};
  char* path = convert(windows.c_str());
  if (!path) return {};
  std::string copy = path;
  HeapFree(GetProcessHeap(), 0, path);
  return copy;
}

Browser::Browser(LaunchOptions options) : options_(std::move(options)) {}

Browser::~Browser() { close(); }

HRESULT Browser::launch(std::function<void(HRESULT)> connected) {
  connected_ = std::move(connected);
  std::wstring chromium = environment(L"KELVRA_STANDIN_CHROMIUM");
  if (chromium.empty()) chromium = L"/usr/bin/chromium";
  const std::wstring program = windows_path(chromium);
  // As the loader answers when no runtime is installed.
  if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

  // The runtime keeps its profile in EBWebView under the user-data folder.
  const std::filesystem::path profile =
      std::filesystem::path(options_.user_data_folder) / L"EBWebView";
  std::error_code error;
  std::filesystem::create_directories(profile, error);
  if (error) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  const std::string unix_profile = unix_path(profile.wstring());
  if (unix_profile.empty()) return E_NOTIMPL;  // not under wine
  // Chromium writes its port and browser endpoint here once it listens; an old copy would
  // name a browser that is gone.
  const std::filesystem::path active_port = profile / L"DevToolsActivePort";
  std::filesystem::remove(active_port, error);

  std::wstring port = environment(L"KELVRA_STANDIN_DEVTOOLS_PORT");
  if (port.empty()) port = L"0";
  std::wstring command = quoted(program) + L" --remote-debugging-port=" + port + L" " +
                         quoted(L"--user-data-dir=" + platform::to_wide(unix_profile)) +
                         L" --no-first-run --no-default-browser-check --password-store=basic"
                         L" --disable-component-update"
                         // No infobars over the page, and no popup blocker: WebView2 has neither,
                         // and leaves every window.open to NewWindowRequested.
                         L" --test-type --disable-popup-blocking";
  if (running_as_root()) command += L" --no-sandbox";
  if (!options_.language.empty()) command += L" " + quoted(L"--lang=" + options_.language);
  if (!options_.browser_arguments.empty()) command += L" " + options_.browser_arguments;
  const std::wstring extra = environment(L"KELVRA_STANDIN_CHROMIUM_FLAGS");
  if (!extra.empty()) command += L" " + extra;
  // An application window: the page without tabs or an address bar, as in a web view.
  command += L" --app=data:text/html,";

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info))
    return HRESULT_FROM_WIN32(GetLastError());
  // Wine starts a Linux program with no handle to it (both are null) and no process id of
  // use: Chromium is reached, and ended, only through its DevTools connection.
  if (info.hThread) CloseHandle(info.hThread);
  if (info.hProcess) CloseHandle(info.hProcess);
  trace("started", platform::to_utf8(command));
  const int fixed_port = static_cast<int>(std::wcstol(port.c_str(), nullptr, 10));
  connector_ = std::thread(
      [this, file = active_port.wstring(), fixed_port] { connect_thread(file, fixed_port); });
  return S_OK;
}

// Waits for Chromium's DevTools endpoint (a cold profile under load takes seconds), then
// hands the connection to the UI thread.
void Browser::connect_thread(std::wstring active_port_file, int fixed_port) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  std::weak_ptr<Browser> weak = weak_from_this();
  auto on_event = [weak](const Json& message) {
    post_to_ui([weak, message] {
      if (const auto self = weak.lock()) self->dispatch(message);
    });
  };
  HRESULT result = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  trace("connecting", std::to_string(fixed_port));
  std::unique_ptr<DevTools> devtools;
  while (!stop_connecting_ && std::chrono::steady_clock::now() < deadline) {
    int port = fixed_port;
    std::string path;
    if (port == 0) {
      // Chromium writes the port it chose and its browser endpoint once it listens.
      std::ifstream file{std::filesystem::path(active_port_file)};
      if (!(file >> port >> path)) port = 0;
    } else if (const auto version = http_get(static_cast<std::uint16_t>(port), "/json/version")) {
      // A port given on the command line gets no DevToolsActivePort file.
      const Json answer = Json::parse(*version, nullptr, false);
      const std::string url = answer.is_object() ? answer.value("webSocketDebuggerUrl", "") : "";
      const std::size_t slash = url.find('/', url.find("//") + 2);
      if (slash != std::string::npos) path = url.substr(slash);
    }
    if (port > 0 && !path.empty()) {
      devtools = DevTools::connect(static_cast<std::uint16_t>(port), path, on_event);
      if (devtools) {
        result = S_OK;
        break;
      }
    }
    // A browser that ended before it listened is found only by the deadline (see launch).
    Sleep(50);
  }
  post_to_ui([weak, result, devtools = std::shared_ptr<DevTools>(std::move(devtools))]() mutable {
    const auto self = weak.lock();
    if (!self || self->closing_) {
      if (devtools) devtools->call("Browser.close", Json::object(), {}, {});
      if (self && self->connected_) self->connected_(E_ABORT);
      return;
    }
    if (FAILED(result)) {
      if (self->connected_) self->connected_(result);
      return;
    }
    self->devtools_ = std::move(devtools);
    // New windows the page opens show up as targets it is the opener of.
    self->command("Target.setDiscoverTargets", {{"discover", true}}, false);
    self->command("Browser.getVersion", Json::object(), false,
                  [weak](const Json& version, const std::string& error) {
                    const auto self = weak.lock();
                    if (!self || self->closing_) return;
                    // "Chrome/156.0.8078.159" as the runtime's "156.0.8078.159".
                    const std::string product = version.value("product", "");
                    self->version_ = product.substr(product.find('/') + 1);
                    self->user_agent_ = version.value("userAgent", "");
                    if (self->connected_) self->connected_(error.empty() ? S_OK : E_FAIL);
                  });
  });
}

void Browser::command(const std::string& method, Json params, bool on_page, Answer answer) {
  auto deliver = [answer = std::move(answer)](const Json& message) {
    if (!answer) return;
    post_to_ui([answer, message] {
      answer(message.contains("result") ? message["result"] : Json::object(), error_text(message));
    });
  };
  const std::string session = on_page ? session_ : std::string();
  if (!devtools_ || (on_page && session.empty()) ||
      !devtools_->call(method, std::move(params), session, deliver))
    deliver(Json{{"error", {{"message", "closed"}}}});
}

void Browser::attach(std::function<void(HRESULT)> attached) {
  std::weak_ptr<Browser> weak = weak_from_this();
  auto attach_to = [weak, attached](const std::string& target) {
    const auto self = weak.lock();
    if (!self) return;
    self->command("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, false,
                  [weak, attached, target](const Json& result, const std::string& error) {
                    const auto self = weak.lock();
                    if (!self) return;
                    if (!error.empty()) return attached(E_FAIL);
                    self->session_ = result.value("sessionId", "");
                    self->target_id_ = target;
                    self->command("Browser.getWindowForTarget", {{"targetId", target}}, false,
                                  [weak, attached](const Json& window, const std::string&) {
                                    const auto self = weak.lock();
                                    if (!self) return;
                                    // Headless has no window; bounds then go nowhere.
                                    self->window_id_ = window.value("windowId", 0);
                                    attached(S_OK);
                                  });
                  });
  };
  command("Target.getTargets", Json::object(), false,
          [weak, attached, attach_to](const Json& result, const std::string& error) {
            const auto self = weak.lock();
            if (!self) return;
            if (!error.empty()) return attached(E_FAIL);
            for (const Json& target : result.value("targetInfos", Json::array()))
              if (target.value("type", "") == "page" && !target.value("attached", false))
                return attach_to(target.value("targetId", ""));
            self->command("Target.createTarget", {{"url", "about:blank"}}, false,
                          [attached, attach_to](const Json& created, const std::string& error) {
                            if (!error.empty()) return attached(E_FAIL);
                            attach_to(created.value("targetId", ""));
                          });
          });
}

void Browser::dispatch(const Json& message) {
  if (message.contains("closed")) {
    if (!closing_ && on_disconnected) on_disconnected();
    return;
  }
  if (on_page_event) on_page_event(message);
}

void Browser::close() {
  if (closing_) return;
  closing_ = true;
  stop_connecting_ = true;
  if (devtools_ && !devtools_->closed()) {
    devtools_->call("Browser.close", Json::object(), {}, {});
    // Chromium drops its connections as it ends.
    devtools_->wait_closed(5000);
  }
  devtools_.reset();
  if (connector_.joinable()) connector_.join();
}

}  // namespace kelvra::standin
