#include "app/notify.hpp"

#include <optional>
#include <string_view>

#include "channel/args.hpp"
#include "text/utf8.hpp"

namespace kelvra::app {
namespace {

// The text argument `key`, or the failure text when it is missing, not text or unusable (the
// desktop's message bus refuses text that is not UTF-8).
text::Result<std::string> checked_text(const channel::Args& args, std::string_view key,
                                       std::size_t max) {
  auto value = args.string(key);
  if (!value) return value;
  const auto length = text::utf8_length(value.value());
  if (!length) return text::Error{args.invalid(key, "not valid UTF-8")};
  if (*length > max) {
    return text::Error{args.invalid(key, "longer than " + std::to_string(max) + " characters")};
  }
  return value;
}

}  // namespace

channel::Outcome notify(const channel::Json& message, const Notifier& notifier) {
  const channel::Args args(message, "notify");
  auto title = checked_text(args, "title", kMaxNotificationTitle);
  if (!title) return channel::Outcome::failure(title.error());
  auto body = checked_text(args, "body", kMaxNotificationBody);
  if (!body) return channel::Outcome::failure(body.error());
  if (notifier) notifier(Notification{std::move(title).value(), std::move(body).value()});
  return channel::Outcome::success(nullptr);
}

}  // namespace kelvra::app
