// The Windows form of file_io.cpp: the temporary file is written through to the disk, then
// takes the target's place with ReplaceFileW (which keeps the target's security and
// attributes, and moves the old file aside under a backup name until it is done) or, for a new
// name, MoveFileExW.

// clang-format off
#include <windows.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/file_io.hpp"
#include "text/utf8_path.hpp"

namespace kelvra::app {
namespace {

std::string reason(DWORD error) {
  wchar_t* raw = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(raw, &LocalFree);
  if (length == 0) return "error " + std::to_string(error);
  std::wstring text(raw, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.'))
    text.pop_back();
  return text::path_to_utf8(std::filesystem::path(text));
}

// Closes the handle on every path out.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  bool close() {
    const bool closed = CloseHandle(handle_) != FALSE;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

bool write_all(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1 << 24));
    DWORD written = 0;
    if (!WriteFile(file, content.data(), chunk, &written, nullptr)) return false;
    content.remove_prefix(written);
  }
  return true;
}

// A new hidden file beside the target, named after it so a file left by a crash says what it
// was for.
HANDLE create_temporary(const std::filesystem::path& folder, const std::wstring& name,
                        std::filesystem::path& temp) {
  static std::atomic<std::uint32_t> counter{GetCurrentProcessId()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto tag = std::to_wstring(GetTickCount64() ^ (++counter * 2654435761u));
    temp = folder / (L"." + name + L"." + tag + L".tmp");
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

int replace_with_system(const wchar_t* replaced, const wchar_t* replacement,
                        const wchar_t* backup) {
  return ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                      nullptr);
}

bool file_exists(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Puts `temp` in the place of the existing `target`, keeping a whole file under the target's
// name: the new one, or else the old one. ReplaceFileW moves the old file to `backup` first; on
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 it leaves it there, with the new one still under the
// temporary name, so the move is finished by hand or undone. Failing both, neither file is
// deleted and the error names where each is.
text::Status put_in_place(const std::filesystem::path& target, const std::filesystem::path& temp,
                          ReplaceFile replace_file) {
  std::filesystem::path backup = temp;
  backup.replace_extension(L".bak");
  if (replace_file(target.c_str(), temp.c_str(), backup.c_str())) {
    DeleteFileW(backup.c_str());
    return text::done();
  }
  const DWORD error = GetLastError();
  if (file_exists(target)) {
    DeleteFileW(temp.c_str());
    DeleteFileW(backup.c_str());
    return text::Error{reason(error)};
  }
  if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(backup.c_str());
    return text::done();
  }
  if (MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    return text::Error{reason(error)};
  }
  return text::Error{reason(error) + "; the old file is kept as " +
                     text::path_to_utf8(backup.filename()) + " and the new one as " +
                     text::path_to_utf8(temp.filename())};
}

}  // namespace

text::Status write_file_atomically(const std::filesystem::path& target, std::string_view content,
                                   bool replace) {
  return write_file_atomically(target, content, replace, replace_with_system);
}

text::Status write_file_atomically(const std::filesystem::path& target, std::string_view content,
                                   bool replace, ReplaceFile replace_file) {
  const std::string name = text::path_to_utf8(target.filename());
  const auto fail = [&](const std::string& why) {
    return text::Error{"could not save " + name + ": " + why};
  };
  if (name.empty()) return fail("no file name");
  const std::filesystem::path folder = target.parent_path();
  std::filesystem::path temp;
  Handle file(create_temporary(folder.empty() ? std::filesystem::path(L".") : folder,
                               target.filename().wstring(), temp));
  if (!file.valid())
    return fail("cannot create a file in " + text::path_to_utf8(folder) + ": " +
                reason(GetLastError()));
  const auto abandon = [&](DWORD error) {
    DeleteFileW(temp.c_str());
    return fail(reason(error));
  };
  if (!write_all(file.get(), content)) return abandon(GetLastError());
  if (!FlushFileBuffers(file.get())) return abandon(GetLastError());
  if (!file.close()) return abandon(GetLastError());
  // A saved export is an ordinary document, not hidden.
  SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);

  if (replace && file_exists(target)) {
    auto placed = put_in_place(target, temp, replace_file);
    if (!placed) return fail(placed.error());
    return text::done();
  }
  const BOOL moved =
      MoveFileExW(temp.c_str(), target.c_str(),
                  MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0));
  if (!moved) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    return fail(error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                    ? "a file of that name exists already"
                    : reason(error));
  }
  return text::done();
}

text::Result<std::string> read_whole_file(const std::filesystem::path& path,
                                          std::size_t max_bytes) {
  const std::string name = text::path_to_utf8(path.filename());
  const auto fail = [&](const std::string& why) {
    return text::Error{"could not read " + name + ": " + why};
  };
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    // A folder cannot be opened this way at all.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return fail("not a regular file");
    return fail(reason(error));
  }
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return fail("not a regular file");
  const auto too_large = [&] {
    constexpr std::size_t kMiB = 1024 * 1024;
    return fail("larger than " + (max_bytes % kMiB == 0 ? std::to_string(max_bytes / kMiB) + " MiB"
                                                        : std::to_string(max_bytes) + " bytes"));
  };
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return fail(reason(GetLastError()));
  if (static_cast<std::uint64_t>(size.QuadPart) > max_bytes) return too_large();
  std::string content;
  content.reserve(static_cast<std::size_t>(size.QuadPart));
  // The size is checked again as the bytes come: a file may grow while it is read.
  char buffer[1 << 16];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
      return fail(reason(GetLastError()));
    if (got == 0) break;
    if (content.size() + got > max_bytes) return too_large();
    content.append(buffer, got);
  }
  return content;
}

}  // namespace kelvra::app
