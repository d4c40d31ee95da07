#include "app/notify.hpp"

#include <optional>
#include <string_view>

#include "app/args.hpp"

namespace kelvra::app {
namespace {

// Characters in `text`, or nullopt when it is not valid UTF-8 (the desktop's message bus
// refuses such text).
std::optional<std::size_t> utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      code = lead & 0x07;
    } else {
      return std::nullopt;
    }
    if (i + extra >= text.size()) return std::nullopt;  // cut off mid-character
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return std::nullopt;
    }
    i += extra + 1;
  }
  return count;
}

// The text argument `key`, or the failure text when it is missing, not text or unusable.
std::optional<std::string> checked_text(const channel::Json& message, std::string_view key,
                                        std::size_t max, std::string& failure) {
  std::string error;
  std::string text = text_arg(message, key, error);
  if (error.empty()) {
    const auto length = utf8_length(text);
    if (!length) {
      error = "not valid UTF-8";
    } else if (*length > max) {
      error = "longer than " + std::to_string(max) + " characters";
    }
  }
  if (!error.empty()) {
    failure = invalid_args("notify", key, error);
    return std::nullopt;
  }
  return text;
}

}  // namespace

channel::Outcome notify(const channel::Json& message, const Notifier& notifier) {
  std::string failure;
  auto title = checked_text(message, "title", max_notification_title, failure);
  if (!title) return channel::Outcome::failure(failure);
  auto body = checked_text(message, "body", max_notification_body, failure);
  if (!body) return channel::Outcome::failure(failure);
  if (notifier) notifier(Notification{std::move(*title), std::move(*body)});
  return channel::Outcome::success(nullptr);
}

}  // namespace kelvra::app
