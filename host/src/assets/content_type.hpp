#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvra::assets {

// The media type recognised from the leading bytes, or "text/plain" when no signature matches.
// JSON, JavaScript, CSS and SVG have no reliable signature and are left to the extension.
std::string_view sniff_content_type(std::span<const std::uint8_t> bytes);

// The type named by the text after the last "." of `path` (or the whole path when it has no
// "."), matched case-sensitively; "text/html" for anything the table does not know.
std::string_view content_type_for_extension(std::string_view path);

// The type sent for `bytes` requested as `requested_path`: the sniffed type unless the path ends
// with ".svg" or nothing was recognised, then the extension's type.
std::string content_type_for(std::string_view requested_path, std::span<const std::uint8_t> bytes);

}  // namespace kelvra::assets
