/*
 * Checks, counts and repairs UTF-8 by walking the text one sequence at a time. `next_step`
 * classifies the bytes at the front, and the loops drop that many and repeat; it takes at least
 * one byte, so they end. `count_code_points` skips this walk and relies on its input being valid.
 */
#include "text/utf8.hpp"

namespace kelvra::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Step {
  std::size_t length;  // bytes taken: the whole sequence, or its maximal ill-formed subpart
  bool valid;
};

// The first sequence of `text` (not empty). The second byte's range depends on the lead byte;
// that is where overlong forms, surrogates and code points past U+10FFFF are ruled out.
Step next_step(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 followed by 80 to 9F would encode a value below U+0800, which already fits in two bytes.
    if (lead == 0xE0) second_min = 0xA0;
    if (lead == 0xED) second_max = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;
    if (lead == 0xF4) second_max = 0x8F;
  } else {
    // 80 to C1 and F5 to FF cannot start a sequence, so one byte is taken and the next step tries
    // again.
    return {1, false};
  }
  std::size_t taken = 1;
  while (taken < length && taken < text.size()) {
    const auto byte = static_cast<unsigned char>(text[taken]);
    const unsigned char min = taken == 1 ? second_min : 0x80;
    const unsigned char max = taken == 1 ? second_max : 0xBF;
    // The byte that does not fit is left for the next step: E2 82 41 gives an invalid step of 2
    // bytes, then a valid "A".
    if (byte < min || byte > max) break;
    ++taken;
  }
  return {taken, taken == length};
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text) {
  const Step step = next_step(text);
  return step.valid ? step.length : 0;
}

bool is_valid_utf8(std::string_view text) { return utf8_length(text).has_value(); }

std::optional<std::size_t> utf8_length(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const Step step = next_step(text);
    if (!step.valid) return std::nullopt;
    text.remove_prefix(step.length);
    ++count;
  }
  return count;
}

std::size_t count_code_points(std::string_view valid_utf8) {
  std::size_t count = 0;
  for (const char c : valid_utf8) {
    // Continuation bytes have the form 10xxxxxx, so counting the others counts each character
    // once: C3 A9 adds 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Step step = next_step(text);
    if (step.valid) {
      out.append(text.substr(0, step.length));
    } else {
      out.append(kReplacement);
    }
    text.remove_prefix(step.length);
  }
  return out;
}

}  // namespace kelvra::text
