// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <memory>

#include "app/paths.hpp"
#include "text/utf8_path.hpp"

namespace kelvra::app {
namespace {

// The folder as the shell reports it for the current user, not as an environment variable says:
// %APPDATA% and %LOCALAPPDATA% are only copies, which a parent process may have changed.
std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id,
                                                  std::string_view identifier) {
  PWSTR raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  // The buffer is the caller's to free even when the call fails.
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> folder(raw, &CoTaskMemFree);
  if (FAILED(result) || !folder || !*folder) return std::nullopt;
  return std::filesystem::path(folder.get()) / text::utf8_to_path(identifier);
}

}  // namespace

std::optional<std::filesystem::path> config_dir(std::string_view identifier) {
  return known_folder(FOLDERID_RoamingAppData, identifier);
}

std::optional<std::filesystem::path> data_dir(std::string_view identifier) {
  return known_folder(FOLDERID_LocalAppData, identifier);
}

}  // namespace kelvra::app
