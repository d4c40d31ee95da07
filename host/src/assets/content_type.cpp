/*
 * Picks an asset's media type from its leading bytes first and from its path second.
 * content_type_for sniffs the bytes unless the path ends with ".svg", and a plain text result
 * sends it on to the extension table. Sniffing tries the fixed signatures, then the RIFF forms,
 * PDF and HTML, and the first match wins. The functions share no mutable state, and the views they
 * return point to string literals, so those stay valid for the whole run.
 */
#include "assets/content_type.hpp"

#include <array>
#include <utility>

namespace kelvra::assets {

namespace {

// Doubles as the "nothing recognised" mark: a signature mapped to this type would count as no
// match in content_type_for.
constexpr std::string_view kTextPlain = "text/plain";

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix,
                 std::size_t offset = 0) {
  // Checked before the loop so that it never reads past the end. "WEBP" at offset 8 needs 12
  // bytes; shorter input is simply no match.
  if (bytes.size() < offset + prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Where char is signed, '\x89' is negative and would never equal the byte 0x89 without the
    // cast.
    if (bytes[offset + i] != static_cast<std::uint8_t>(prefix[i])) return false;
  }
  return true;
}

bool is_html_whitespace(std::uint8_t byte) {
  return byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D || byte == 0x20;
}

std::uint8_t ascii_upper(std::uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<std::uint8_t>(byte - 'a' + 'A') : byte;
}

// The HTML patterns of the WHATWG MIME Sniffing standard: after leading white space, one of
// these (letters compared without case) followed by a blank or ">".
bool looks_like_html(std::span<const std::uint8_t> bytes) {
  // clang-format off
  static constexpr std::array<std::string_view, 17> kPatterns = {
      "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
      "<A", "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P", "<!--"};
  // clang-format on
  std::size_t start = 0;
  while (start < bytes.size() && is_html_whitespace(bytes[start])) ++start;
  for (std::string_view pattern : kPatterns) {
    // The extra byte is the terminator, so input that ends right after a tag name does not match.
    // A later pattern may be shorter, hence continue.
    if (bytes.size() < start + pattern.size() + 1) continue;
    bool match = true;
    for (std::size_t i = 0; i < pattern.size() && match; ++i) {
      match = ascii_upper(bytes[start + i]) == static_cast<std::uint8_t>(pattern[i]);
    }
    const std::uint8_t terminator = bytes[start + pattern.size()];
    // The terminator keeps short tags from claiming longer ones: "<body>" fails "<B" because "o"
    // follows, then matches "<BODY".
    if (match && (terminator == ' ' || terminator == '>')) return true;
  }
  return false;
}

}  // namespace

std::string_view sniff_content_type(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  struct Signature {
    std::string_view magic;
    std::string_view type;
  };
  // The sv suffix keeps the zero bytes. Built from a plain literal, the icon signature would end
  // at its first zero, be empty and match every input.
  static constexpr std::array<Signature, 16> kSignatures = {{
      {"\x89PNG\r\n\x1a\n"sv, "image/png"},
      {"\xFF\xD8\xFF"sv, "image/jpeg"},
      {"GIF87a"sv, "image/gif"},
      {"GIF89a"sv, "image/gif"},
      {"\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
      {"\xFF\xF1"sv, "audio/aac"},  // ADTS, MPEG-4
      {"\xFF\xF9"sv, "audio/aac"},  // ADTS, MPEG-2
      {"ID3"sv, "audio/mpeg"},
      {"\xFF\xFB"sv, "audio/mpeg"},
      {"\xFF\xF3"sv, "audio/mpeg"},
      {"OggS"sv, "audio/ogg"},
      {"fLaC"sv, "audio/x-flac"},
      {"\x00\x01\x00\x00\x00"sv, "application/font-sfnt"},  // TrueType
      {"OTTO"sv, "font/otf"},
      {"wOFF"sv, "font/woff"},
      {"wOF2"sv, "font/woff2"},
  }};
  for (const Signature& signature : kSignatures) {
    if (starts_with(bytes, signature.magic)) return signature.type;
  }
  // RIFF containers name their form after the four-byte chunk size.
  if (starts_with(bytes, "RIFF")) {
    // A RIFF file of another form matches nothing below either and ends as plain text.
    if (starts_with(bytes, "WEBP", 8)) return "image/webp";
    if (starts_with(bytes, "WAVE", 8)) return "audio/wav";
  }
  if (starts_with(bytes, "%PDF-")) return "application/pdf";
  if (looks_like_html(bytes)) return "text/html";
  return kTextPlain;
}

std::string_view content_type_for_extension(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes = {{
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"html", "text/html"},
      {"svg", "image/svg+xml"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"csv", "text/csv"},
      {"ico", "image/vnd.microsoft.icon"},
      {"rtf", "application/rtf"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
  }};
  const std::size_t dot = path.rfind('.');
  // "app.min.js" gives "js"; a path without a dot is looked up whole.
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  return "text/html";
}

std::string content_type_for(std::string_view requested_path, std::span<const std::uint8_t> bytes) {
  // An SVG's bytes would sniff as XML or text; its name is the better witness.
  if (!requested_path.ends_with(".svg")) {
    // Recognised bytes outrank the name: PNG data requested as "a.js" is sent as image/png.
    const std::string_view sniffed = sniff_content_type(bytes);
    if (sniffed != kTextPlain) return std::string(sniffed);
  }
  return std::string(content_type_for_extension(requested_path));
}

}  // namespace kelvra::assets
