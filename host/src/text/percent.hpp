#pragma once
// Percent-encoding (RFC 3986) of addresses and of URL query text.

#include <string>
#include <string_view>

namespace kelvra::text {

// How a "+" reads: as itself in a path, as a blank in URL query text.
enum class Plus { kLiteral, kBlank };

// Each "%HH" (hex digits in either case) becomes its byte. A "%" that does not start two hex
// digits is kept as it stands rather than failing the whole text.
std::string percent_decode(std::string_view text, Plus plus = Plus::kLiteral);

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") and those in `keep`
// as "%HH" with upper-case digits.
std::string percent_encode(std::string_view text, std::string_view keep = {});

}  // namespace kelvra::text
