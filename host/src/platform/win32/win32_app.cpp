#include <windows.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "app/paths.hpp"
#include "platform/run.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/main_thread.hpp"
#include "platform/win32/shell.hpp"
#include "platform/win32/web_view.hpp"
#include "text/utf8_path.hpp"

namespace kelvra::platform {

namespace {

std::string describe(HRESULT result) {
  return std::system_category().message(static_cast<int>(result));
}

int fail(const app::HostConfig& config, const std::string& reason) {
  std::cerr << "error while running " << config.product_name << " application: " << reason
            << std::endl;
  return 1;
}

void show_error(HWND owner, const app::HostConfig& config, const std::string& text) {
  const std::wstring title = to_wide(config.product_name);
  const std::wstring body = to_wide(text);
  MessageBoxW(owner, body.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// A program without a console has nowhere else to say why it ends at once.
int fail_visibly(const app::HostConfig& config, const std::string& reason) {
  show_error(nullptr, config, config.product_name + " could not start: " + reason);
  return fail(config, reason);
}

std::string no_runtime_text(const app::HostConfig& config) {
  return config.product_name +
         " needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.\n\n"
         "Install the WebView2 Runtime (Evergreen) from Microsoft's WebView2 page, then start " +
         config.product_name + " again.";
}

// The loader DLL the installer puts beside the executable; its entry point, or null.
CreateEnvironment load_loader() {
  wchar_t self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return nullptr;
  const std::filesystem::path dll =
      std::filesystem::path(self).parent_path() / L"WebView2Loader.dll";
  // Never from the search path: only the copy shipped with the program.
  HMODULE loader = LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!loader) return nullptr;
  return reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
}

// A second start hands over to the first instance's window and ends. The first may still be
// starting, so its window is waited for a while.
void hand_over(const std::wstring& window_class) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (HWND first = FindWindowW(window_class.c_str(), nullptr)) {
      DWORD process = 0;
      GetWindowThreadProcessId(first, &process);
      AllowSetForegroundWindow(process);
      PostMessageW(first, kBringForward, 0, 0);
      return;
    }
    Sleep(50);
  }
}

struct ComApartment {
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ~ComApartment() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
};

int run_shell(const app::HostConfig& config, channel::Router& router,
              const assets::AssetHandler& assets) {
  if (config.windows.size() != 1) return fail_visibly(config, "exactly one window is supported");
  const std::wstring window_class = to_wide(config.identifier);
  // One instance per user session, so two windows never share the database and local storage.
  const std::wstring mutex_name = L"Local\\" + window_class;
  const HANDLE instance = CreateMutexW(nullptr, FALSE, mutex_name.c_str());
  const DWORD created = GetLastError();
  if (!instance)
    return fail_visibly(
        config, "cannot create the instance lock: " + describe(HRESULT_FROM_WIN32(created)));
  if (created == ERROR_ALREADY_EXISTS) {
    CloseHandle(instance);
    hand_over(window_class);
    return 0;
  }
  struct Closer {
    HANDLE handle;
    ~Closer() { CloseHandle(handle); }
  } instance_lock{instance};

  // The manifest asks for the same; this covers a copy started without it.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const ComApartment com;
  if (FAILED(com.result))
    return fail_visibly(config, "cannot initialise COM: " + describe(com.result));

  const auto data_dir = app::data_dir(config.identifier);
  if (!data_dir) return fail_visibly(config, "no local application-data folder");
  std::error_code error;
  std::filesystem::create_directories(*data_dir, error);
  if (error)
    return fail_visibly(config,
                        "cannot create " + text::path_to_utf8(*data_dir) + ": " + error.message());

  std::string failure;
  ShellSeams seams;
  seams.create_environment = load_loader();
  if (!seams.create_environment) {
    failure = "WebView2Loader.dll is missing beside the program; install " + config.product_name +
              " again.";
    show_error(nullptr, config, failure);
    return fail(config, failure);
  }
  const MainThread main_thread;
  Shell shell(
      config, router, assets, seams, [&](HWND window, HRESULT result, const std::string& what) {
        if (means_no_runtime(result)) {
          failure = "the Microsoft Edge WebView2 Runtime is not installed";
          show_error(window, config, no_runtime_text(config));
        } else {
          failure = what + ": " + describe(result);
          show_error(window, config, "Running " + config.product_name + " failed: " + failure);
        }
      });
  WebViewOptions options;
  options.data_dir = *data_dir;
  options.language = user_ui_language();
  shell.open(options);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Close the databases while the rest of the process still stands.
  router.shutdown();
  if (!failure.empty()) return fail(config, failure);
  return 0;
}

}  // namespace

int run(const app::HostConfig& config, channel::Router& router,
        const assets::AssetHandler& assets) {
  try {
    return run_shell(config, router, assets);
  } catch (const std::exception& e) {
    router.shutdown();
    return fail_visibly(config, e.what());
  }
}

}  // namespace kelvra::platform
