/*
 * Converts between paths and UTF-8 std::string text by way of std::u8string. The
 * element-by-element copy changes only the character type and keeps each byte's value.
 */
#include "text/utf8_path.hpp"

namespace kelvra::text {
namespace {

std::string from_u8(const std::u8string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

std::string path_to_utf8(const std::filesystem::path& path) { return from_u8(path.u8string()); }

std::string generic_path_to_utf8(const std::filesystem::path& path) {
  return from_u8(path.generic_u8string());
}

std::filesystem::path utf8_to_path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace kelvra::text
