// kelvra.exe started as a user starts it, under wine with a display: its window, a second
// start, its per-user folders, and the message shown without a WebView2 runtime, which wine
// does not have. KELVRA_EXE names the program (the build's, or the one an installer put in
// place).

// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kWindowClass = L"app.kelvra.Kelvra";
constexpr const wchar_t* kNotificationClass = L"app.kelvra.Kelvra.Notifications";

// Polls `condition` until it holds, for at most a minute (a cold wine prefix is slow).
bool wait_until(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

fs::path program() {
  const wchar_t* path = _wgetenv(L"KELVRA_EXE");
  return path ? fs::path(path) : fs::path();
}

class Process {
 public:
  explicit Process(const fs::path& exe) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + exe.wstring() + L"\"";
    const std::wstring folder = exe.parent_path().wstring();
    started_ = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.c_str(), &startup, &info_) != FALSE;
    if (started_) CloseHandle(info_.hThread);
  }
  ~Process() {
    if (!started_) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(info_.hProcess, 99);
      WaitForSingleObject(info_.hProcess, 10000);
    }
    CloseHandle(info_.hProcess);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return info_.dwProcessId; }
  bool ended() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }
  DWORD exit_code() const {
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

struct Found {
  std::wstring class_name;
  DWORD process = 0;  // 0: any
  bool shown_only = true;
  std::vector<HWND> windows;
};

// The visible top-level windows of a class (of one process, when given); hidden ones too when
// not `shown_only`.
std::vector<HWND> windows_of(const std::wstring& class_name, DWORD process = 0,
                             bool shown_only = true) {
  Found found{class_name, process, shown_only, {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& found = *reinterpret_cast<Found*>(data);
        wchar_t name[256] = {};
        GetClassNameW(window, name, 256);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (found.class_name == name && (!found.shown_only || IsWindowVisible(window)) &&
            (found.process == 0 || found.process == owner))
          found.windows.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.windows;
}

std::wstring text_of(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

fs::path known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> folder(raw, &CoTaskMemFree);
  return folder ? fs::path(folder.get()) : fs::path();
}

// The resources as Windows reads them from the file.
TEST(KelvraExe, CarriesItsVersionIconGroupAndManifest) {
  const fs::path exe = program();
  ASSERT_TRUE(fs::is_regular_file(exe)) << "KELVRA_EXE does not name the program: " << exe;

  DWORD ignored = 0;
  std::vector<char> version(GetFileVersionInfoSizeW(exe.c_str(), &ignored));
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(
      GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(version.data(), L"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0000);
  EXPECT_EQ(static_cast<const WORD*>(value)[1], 0x04b0);
  const auto text = [&](const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
    void* found = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(version.data(), key.c_str(), &found, &size)) return std::wstring();
    return std::wstring(static_cast<const wchar_t*>(found));
  };
  EXPECT_EQ(text(L"ProductName"), L"Kelvra");
  EXPECT_EQ(text(L"FileDescription"), L"Kelvra");
  EXPECT_EQ(text(L"ProductVersion"), L"0.0.1");
  EXPECT_EQ(text(L"FileVersion"), L"0.0.1");
  ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  const HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  const auto resource = [&](LPCWSTR id, LPCWSTR type) {
    HRSRC found = FindResourceW(image, id, type);
    if (!found) return std::string();
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    return std::string(bytes, SizeofResource(image, found));
  };
  // The icon group: a header of three WORDs, then 14 bytes per image.
  const std::string group = resource(MAKEINTRESOURCEW(32512), RT_GROUP_ICON);
  ASSERT_GE(group.size(), 6u);
  const auto word = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(group[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(group[at + 1])) << 8;
  };
  const unsigned count = word(4);
  ASSERT_EQ(group.size(), 6u + 14u * count);
  std::vector<std::pair<unsigned, unsigned>> images;  // size, bits per pixel
  for (unsigned i = 0; i < count; ++i) {
    const unsigned width = static_cast<unsigned char>(group[6 + 14 * i]);
    images.emplace_back(width == 0 ? 256 : width, word(6 + 14 * i + 6));
  }
  const std::vector<std::pair<unsigned, unsigned>> expected{{256, 32}, {128, 32}, {64, 32},
                                                            {48, 32},  {32, 32},  {16, 32}};
  EXPECT_EQ(images, expected);
  const std::string manifest = resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
  for (const char* part : {"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                           ">PerMonitorV2<", ">UTF-8</activeCodePage>"})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  FreeLibrary(image);
}

TEST(KelvraExe, OpensOneWindowAndWithoutWebView2SaysSoAndFails) {
  const fs::path exe = program();
  ASSERT_TRUE(fs::is_regular_file(exe)) << "KELVRA_EXE does not name the program: " << exe;
  ASSERT_TRUE(fs::is_regular_file(exe.parent_path() / "WebView2Loader.dll"));

  Process first(exe);
  ASSERT_TRUE(first.started());
  HWND window = nullptr;
  ASSERT_TRUE(wait_until([&] {
    const auto found = windows_of(kWindowClass, first.id());
    window = found.empty() ? nullptr : found.front();
    return window != nullptr || first.ended();
  }));
  ASSERT_NE(window, nullptr) << "the program ended with " << first.exit_code() << " and no window";

  // The window: its title, its client area of 800 by 600 logical pixels, its icon.
  EXPECT_EQ(text_of(window), L"Kelvra");
  RECT client{};
  GetClientRect(window, &client);
  const UINT dpi = GetDpiForWindow(window);
  EXPECT_EQ(client.right - client.left, MulDiv(800, static_cast<int>(dpi), 96));
  EXPECT_EQ(client.bottom - client.top, MulDiv(600, static_cast<int>(dpi), 96));
  // Its icon is checked in the shell's own tests: wine does not answer WM_GETICON, nor the
  // class's icon, for a window of another process.

  // The notification-area icon's hidden window, there from the start (wine's tray holds the
  // icon itself).
  EXPECT_TRUE(
      wait_until([&] { return windows_of(kNotificationClass, first.id(), false).size() == 1; }));

  // The per-user folders: the database's (roaming) and the web view's (local).
  EXPECT_TRUE(fs::is_directory(known_folder(FOLDERID_RoamingAppData) / "app.kelvra.Kelvra"));
  EXPECT_TRUE(fs::is_directory(known_folder(FOLDERID_LocalAppData) / "app.kelvra.Kelvra"));

  // A second start hands over to the first and ends with 0, leaving one window.
  {
    Process second(exe);
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(wait_until([&] { return second.ended(); }));
    EXPECT_EQ(second.exit_code(), 0u);
    EXPECT_EQ(windows_of(kWindowClass).size(), 1u);
    EXPECT_EQ(windows_of(kNotificationClass, 0, false).size(), 1u);
  }

  // Wine has no WebView2 runtime: the message says what to install, over the window.
  HWND box = nullptr;
  ASSERT_TRUE(wait_until([&] {
    const auto boxes = windows_of(L"#32770", first.id());
    box = boxes.empty() ? nullptr : boxes.front();
    return box != nullptr;
  }));
  EXPECT_EQ(text_of(box), L"Kelvra");
  EXPECT_EQ(GetWindow(box, GW_OWNER), window);
  const std::wstring message = text_of(GetDlgItem(box, 0xFFFF));
  EXPECT_NE(message.find(L"needs the Microsoft Edge WebView2 Runtime"), std::wstring::npos)
      << std::string(message.begin(), message.end());
  EXPECT_NE(message.find(L"Install the WebView2 Runtime"), std::wstring::npos);

  // Answered, the program ends with a failure and leaves no window.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(wait_until([&] { return first.ended(); }));
  EXPECT_EQ(first.exit_code(), 1u);
  EXPECT_TRUE(windows_of(kWindowClass).empty());
  EXPECT_TRUE(windows_of(kNotificationClass, 0, false).empty());
}

// A start that fails before its window has nothing else to say it with: no console.
TEST(KelvraExe, AStartThatCannotSetUpSaysWhyInAMessageBoxAndFails) {
  const fs::path exe = program();
  ASSERT_TRUE(fs::is_regular_file(exe)) << "KELVRA_EXE does not name the program: " << exe;
  // A file where the web view's folder goes.
  const fs::path folder = known_folder(FOLDERID_LocalAppData) / "app.kelvra.Kelvra";
  fs::remove_all(folder);
  std::ofstream(folder) << "in the way";
  struct Restore {
    fs::path folder;
    ~Restore() {
      fs::remove(folder);
      fs::create_directories(folder);
    }
  } restore{folder};

  Process start(exe);
  ASSERT_TRUE(start.started());
  HWND box = nullptr;
  ASSERT_TRUE(wait_until([&] {
    const auto boxes = windows_of(L"#32770", start.id());
    box = boxes.empty() ? nullptr : boxes.front();
    return box != nullptr || start.ended();
  }));
  ASSERT_NE(box, nullptr) << "ended with " << start.exit_code() << " and no message";
  EXPECT_EQ(text_of(box), L"Kelvra");
  const std::wstring message = text_of(GetDlgItem(box, 0xFFFF));
  EXPECT_TRUE(message.starts_with(L"Kelvra could not start: cannot create "))
      << std::string(message.begin(), message.end());
  EXPECT_TRUE(windows_of(kWindowClass, start.id()).empty());

  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(wait_until([&] { return start.ended(); }));
  EXPECT_EQ(start.exit_code(), 1u);
}

}  // namespace
