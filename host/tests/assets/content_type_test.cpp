#include "assets/content_type.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

namespace kelvra::assets {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ContentType, SniffedSignatureWinsOverExtensionExceptForSvg) {
  using namespace std::string_literals;
  const struct {
    const char* path;
    std::string bytes;
    const char* type;
  } cases[] = {
      // Signatures the page's own files rely on; the extension is deliberately misleading.
      {"a.js", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, "image/png"},
      {"a.js", "\xFF\xF1\x4C\x80"s, "audio/aac"},
      {"a.js", "\xFF\xF9\x4C\x80"s, "audio/aac"},
      {"a.js", "\x00\x01\x00\x00\x00\x10"s, "application/font-sfnt"},
      {"a.js", "\xFF\xD8\xFF\xE0"s, "image/jpeg"},
      {"a.js", "GIF89a.."s, "image/gif"},
      {"a.js", "RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"a.js", "wOF2\0\1\0\0"s, "font/woff2"},
      {"a.js", "OggS\0\2"s, "audio/ogg"},
      {"a.js", "ID3\4\0"s, "audio/mpeg"},
      // WHATWG HTML patterns: leading white space, any letter case, then a blank or ">".
      {"page", "<!DOCTYPE html>\n<html>"s, "text/html"},
      {"a.css", " \t\n\r\x0C<HtMl lang=en>"s, "text/html"},
      {"a.css", "<!-- note -->"s, "text/html"},
      {"a.css", "<a href=x>"s, "text/html"},
      {"a.css", "<br>"s, "text/html"},
      {"a.css", "<p>"s, "text/html"},
      {"a.css", "<BODY class=x>"s, "text/html"},
      {"a.css", "<b>"s, "text/html"},
      // Not HTML: wrong terminator, no terminator, other white space in front.
      {"a.css", "<bold>"s, "text/css"},
      {"a.css", "<html"s, "text/css"},
      {"a.css", "<html/>"s, "text/css"},
      {"a.css", "\v<html>"s, "text/css"},
      // ".svg" never looks at the bytes, even when they are HTML or PNG.
      {"justlogo.svg", "<?xml version=\"1.0\"?><svg/>"s, "image/svg+xml"},
      {"favicon.svg", "<!DOCTYPE html><html>"s, "image/svg+xml"},
      {"x.svg", "\x89PNG\r\n\x1a\n"s, "image/svg+xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_type_for(c.path, bytes_of(c.bytes)), c.type)
        << "path " << c.path << ", bytes " << c.bytes;
  }
}

TEST(ContentType, ExtensionTableIsExactAndDefaultsToHtml) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"assets/index-cc08e4fc.js", "text/javascript"},
      {"worker.mjs", "text/javascript"},
      {"assets/index.css", "text/css"},
      {"about.html", "text/html"},
      {"data.json", "application/json"},
      {"data.jsonld", "application/ld+json"},
      {"table.csv", "text/csv"},
      {"favicon.ico", "image/vnd.microsoft.icon"},
      {"letter.rtf", "application/rtf"},
      {"clip.mp4", "video/mp4"},
      {"blob.bin", "application/octet-stream"},
      {"archive.tar.csv", "text/csv"},  // only the last extension counts
      {"SHOUT.JS", "text/html"},        // letter case counts
      {"data", "text/html"},            // no "." at all: the whole path is the "extension"
      {"js", "text/javascript"},
      {"dir.css/file", "text/html"},
      {"", "text/html"},
      {"font.ttf", "text/html"},
  };
  const std::string plain_text = "plain words";
  for (const auto& c : cases) {
    EXPECT_EQ(content_type_for(c.path, bytes_of(plain_text)), c.type) << "path " << c.path;
  }
}

TEST(ContentType, UnrecognisedBytesSniffAsPlainText) {
  for (const std::string bytes : {"", "{\"json\": true}", "export default 1;", "\xFF", "<"}) {
    EXPECT_EQ(sniff_content_type(bytes_of(bytes)), "text/plain") << bytes;
  }
}

}  // namespace
}  // namespace kelvra::assets
