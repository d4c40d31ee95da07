// Starting at login on Windows: a value of HKCU\Software\Microsoft\Windows\CurrentVersion\Run,
// which Explorer runs at each login unless Task Manager's Startup page has turned it off.

#include <windows.h>

#include <cwchar>
#include <system_error>
#include <vector>

#include "app/autostart.hpp"
#include "channel/args.hpp"
#include "text/utf8_path.hpp"

namespace kelvra::app {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

std::string describe(LSTATUS status) {
  return std::system_category().message(static_cast<int>(status));
}

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
  return out;
}

// The running program, however long its path (GetModuleFileNameW truncates silently).
std::filesystem::path running_executable() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// Task Manager writes 12 bytes: a state whose lowest bit is set while the entry is disabled
// (2 or 6 on, 3 or 7 off), then the time it was turned off.
bool turned_off_in_task_manager(const AutostartPlace& place) {
  BYTE state[16] = {};
  DWORD size = sizeof state;
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, place.approved_key.c_str(), place.value.c_str(),
                   RRF_RT_REG_BINARY, nullptr, state, &size);
  // A longer value than Windows writes is not one we can read; it is taken as no choice made.
  return status == ERROR_SUCCESS && size >= 1 && (state[0] & 1) != 0;
}

}  // namespace

AutostartPlace autostart_place(const HostConfig& config) {
  return {kRunKey, kApprovedKey, wide(config.product_name), running_executable()};
}

text::Result<std::wstring> run_command(const std::filesystem::path& executable) {
  const std::wstring path = executable.wstring();
  if (path.empty() || !executable.is_absolute())
    return text::Error{"the program's path is not known"};
  // Windows allows no double quote in a file name, so the quotes cannot be broken out of.
  if (path.find(L'"') != std::wstring::npos)
    return text::Error{"the program's path holds a double quote"};
  return L"\"" + path + L"\"";
}

channel::Outcome start_at_login(const AutostartPlace& place) {
  if (place.value.empty()) return channel::Outcome::success(false);
  // A REG_EXPAND_SZ is asked for as it is: without RRF_NOEXPAND the call refuses that type.
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, place.run_key.c_str(), place.value.c_str(),
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, nullptr);
  return channel::Outcome::success(status == ERROR_SUCCESS && !turned_off_in_task_manager(place));
}

channel::Outcome set_start_at_login(const channel::Json& message, const HostConfig&,
                                    const AutostartPlace& place) {
  const auto enabled = channel::Args(message, "setStartAtLogin").boolean("enabled");
  if (!enabled) return channel::Outcome::failure(enabled.error());
  if (place.value.empty()) return channel::Outcome::failure("the program has no name to start by");
  const std::string where = "HKEY_CURRENT_USER\\" + text::path_to_utf8(place.run_key);

  // Task Manager's "disabled" outlives the Run value and would keep a later one off, so it goes
  // whichever way the setting is turned. A missing value is no failure.
  const LSTATUS cleared =
      RegDeleteKeyValueW(HKEY_CURRENT_USER, place.approved_key.c_str(), place.value.c_str());
  if (cleared != ERROR_SUCCESS && cleared != ERROR_FILE_NOT_FOUND)
    return channel::Outcome::failure("cannot clear Task Manager's startup choice: " +
                                     describe(cleared));

  if (!enabled.value()) {
    const LSTATUS removed =
        RegDeleteKeyValueW(HKEY_CURRENT_USER, place.run_key.c_str(), place.value.c_str());
    if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND)
      return channel::Outcome::failure("cannot remove the value from " + where + ": " +
                                       describe(removed));
    return channel::Outcome::success(nullptr);
  }
  auto command = run_command(place.executable);
  if (!command) return channel::Outcome::failure(command.error());
  const std::wstring& text = command.value();
  const LSTATUS written =
      RegSetKeyValueW(HKEY_CURRENT_USER, place.run_key.c_str(), place.value.c_str(), REG_SZ,
                      text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  if (written != ERROR_SUCCESS)
    return channel::Outcome::failure("cannot write to " + where + ": " + describe(written));
  return channel::Outcome::success(nullptr);
}

}  // namespace kelvra::app
