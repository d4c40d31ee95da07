/*
 * Checks the UTF-8 helpers against one table of well-formed and broken texts, so that validity,
 * length and repair have to agree on each row. A second test looks at the length of just the
 * sequence at the start of a text.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvra::text {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

// One row serves every check: a missing length also means the text is invalid, and for valid text
// the repaired form equals the input.
struct Case {
  const char* label;
  std::string text;
  std::optional<std::size_t> length;  // characters; nullopt when not valid UTF-8
  std::string repaired;
};

// Each maximal ill-formed subsequence becomes one U+FFFD: a byte that can start nothing, or the
// longest start of a sequence that the next byte breaks off.
const Case kCases[] = {
    {"empty", "", 0, ""},
    {"ascii with a NUL", std::string("a\0b", 3), 3, std::string("a\0b", 3)},
    {"every width", "a\u00e9\u2014\U0001F345", 4, "a\u00e9\u2014\U0001F345"},
    {"edges of the ranges", "\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF", 8,
     "\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF"},
    {"a byte that is never UTF-8",
     "a\xFF"
     "b",
     std::nullopt, std::string("a") + kFffd + "b"},
    {"a lone continuation byte", "\x80x", std::nullopt, std::string(kFffd) + "x"},
    {"two continuation bytes", "\x80\xBF", std::nullopt, std::string(kFffd) + kFffd},
    {"cut off mid-character", "ab\xC3", std::nullopt, std::string("ab") + kFffd},
    {"three of four bytes, then text", "\xF0\x9F\x8Dx", std::nullopt, std::string(kFffd) + "x"},
    {"continuation missing", "\xE2\x80x", std::nullopt, std::string(kFffd) + "x"},
    {"broken off by a new lead", "\xE2\x80\xC3\xA9", std::nullopt, std::string(kFffd) + "\u00e9"},
    {"overlong '/'", "\xC0\xAF", std::nullopt, std::string(kFffd) + kFffd},
    {"overlong three bytes", "\xE0\x80\x80", std::nullopt, std::string(kFffd) + kFffd + kFffd},
    {"a UTF-16 surrogate", "\xED\xA0\x80", std::nullopt, std::string(kFffd) + kFffd + kFffd},
    {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, std::string(kFffd) + kFffd + kFffd + kFffd},
    {"lead bytes past F4", "\xF5\x80", std::nullopt, std::string(kFffd) + kFffd},
};

// "\xF0\x9F\x8Dx" repairs to one replacement and "x", since its three bytes are a proper start
// that "x" cuts short. "\xED\xA0\x80" gives three, because A0 may not follow ED and neither later
// byte can start a character.
TEST(Utf8, ChecksCountsAndRepairsSequenceBySequence) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(utf8_length(c.text), c.length);
    EXPECT_EQ(is_valid_utf8(c.text), c.length.has_value());
    EXPECT_EQ(to_valid_utf8(c.text), c.repaired);
    EXPECT_TRUE(is_valid_utf8(to_valid_utf8(c.text)));
    // count_code_points is compared for valid rows only, as the others have no expected count.
    if (c.length) {
      EXPECT_EQ(count_code_points(c.text), *c.length);
    }
  }
}

TEST(Utf8, SequenceLengthIsZeroForAnIllFormedStart) {
  // Only the first sequence matters, so the bad byte after it does not turn the result into 0.
  EXPECT_EQ(utf8_sequence_length("a\xFF"), 1u);
  EXPECT_EQ(utf8_sequence_length("\u00e9x"), 2u);
  EXPECT_EQ(utf8_sequence_length("\U0001F345"), 4u);
  // A cut-off character gives 0, the same as a wrong byte, although its three bytes begin
  // correctly.
  EXPECT_EQ(utf8_sequence_length("\xF0\x9F\x8D"), 0u);
  EXPECT_EQ(utf8_sequence_length("\xED\xA0\x80"), 0u);
  EXPECT_EQ(utf8_sequence_length("\x80"), 0u);
}

}  // namespace
}  // namespace kelvra::text
