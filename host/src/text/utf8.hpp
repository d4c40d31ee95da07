#pragma once
// UTF-8 checks, counts and repair. Well-formed means what the Unicode standard allows: no overlong
// forms, no UTF-16 surrogates, nothing past U+10FFFF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra::text {

// Length of the well-formed sequence at the start of `text` (not empty), or 0 if it is not one.
std::size_t utf8_sequence_length(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Characters in `text`, or nullopt when it is not valid UTF-8.
std::optional<std::size_t> utf8_length(std::string_view text);

// Characters in text already known to be valid UTF-8, counted without checking it again.
std::size_t count_code_points(std::string_view valid_utf8);

// `text` with each maximal ill-formed subsequence replaced by one U+FFFD: the practice the Unicode
// standard recommends, and what the page's own TextDecoder and the host's JSON writer do, so one
// broken text reads the same wherever it is shown.
std::string to_valid_utf8(std::string_view text);

}  // namespace kelvra::text
