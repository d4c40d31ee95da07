#pragma once
// Whole files and folder listings for tests that check what code wrote to disk.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <string_view>
#endif

#include "text/utf8_path.hpp"

namespace kelvra::test_support {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// The names in `dir` as UTF-8, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(text::path_to_utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

#ifdef _WIN32
// The system's own words for `error`, without the trailing full stop and line break.
inline std::string system_error_text(DWORD error) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  std::string reason(text, length);
  while (!reason.empty() && std::string_view("\r\n .").find(reason.back()) != std::string::npos)
    reason.pop_back();
  return reason;
}
#endif

}  // namespace kelvra::test_support
