#pragma once
// File names as UTF-8 text. The page, SQLite and the JSON channel speak UTF-8; std::filesystem
// keeps Windows names in UTF-16 and its `char` forms there use the ANSI code page, which cannot
// hold every name. These go through char8_t, which is UTF-8 on every platform.

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvra::text {

std::string path_to_utf8(const std::filesystem::path& path);

// `path` in the generic form ("/" between names), as UTF-8.
std::string generic_path_to_utf8(const std::filesystem::path& path);

std::filesystem::path utf8_to_path(std::string_view utf8);

}  // namespace kelvra::text
