/*
 * Checks percent-decoding, with a plus sign kept or read as a blank, and encoding, then sends
 * every byte value through both to show nothing is lost.
 */
#include "text/percent.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvra::text {
namespace {

TEST(Percent, DecodesEscapesAndKeepsBrokenOnes) {
  struct Case {
    std::string text;
    std::string path;   // Plus::kLiteral
    std::string query;  // Plus::kBlank
  };
  // In "%%41" the first percent sign has no two hex digits after it, so it stays and decoding
  // resumes at the next character, giving "%A".
  const Case cases[] = {
      {"", "", ""},
      {"caf%C3%A9", "caf\u00e9", "caf\u00e9"},
      {"%2f%2F", "//", "//"},
      {"a+b%2Bc", "a+b+c", "a b+c"},
      {"%00", std::string(1, '\0'), std::string(1, '\0')},
      {"%FF", "\xFF", "\xFF"},
      {"100%", "100%", "100%"},
      {"%4", "%4", "%4"},
      {"%41", "A", "A"},
      {"%G1%1G", "%G1%1G", "%G1%1G"},
      {"%%41", "%A", "%A"},
      {"%2541", "%41", "%41"},  // decoded once only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_decode(c.text), c.path) << c.text;
    EXPECT_EQ(percent_decode(c.text, Plus::kBlank), c.query) << c.text;
  }
}

TEST(Percent, EncodesAllButUnreservedBytesAndDecodesBack) {
  EXPECT_EQ(percent_encode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(percent_encode("/a b?c#d%e+f", "/"), "/a%20b%3Fc%23d%25e%2Bf");
  EXPECT_EQ(percent_encode("/x", ""), "%2Fx");
  // The explicit length keeps the leading NUL: one byte each for NUL and FF, two for the accented
  // letter.
  EXPECT_EQ(percent_encode(std::string("\0\xFF\u00e9", 4)), "%00%FF%C3%A9");
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  EXPECT_EQ(percent_decode(percent_encode(every_byte)), every_byte);
  // Holds in blank mode too, because a space is encoded as %20 and a plus as %2B, leaving no bare
  // plus.
  EXPECT_EQ(percent_decode(percent_encode(every_byte), Plus::kBlank), every_byte);
}

}  // namespace
}  // namespace kelvra::text
