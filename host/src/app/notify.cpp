#include "app/notify.hpp"

#include <optional>
#include <string_view>

#include "channel/args.hpp"

namespace kelvra::app {

// Titles and bodies are read as short UTF-8 texts: the desktop's message bus refuses text that is
// not UTF-8.
channel::Outcome notify(const channel::Json& message, const Notifier& notifier) {
  const channel::Args args(message, "notify");
  auto title = args.short_text("title", kMaxNotificationTitle);
  if (!title) return channel::Outcome::failure(title.error());
  auto body = args.short_text("body", kMaxNotificationBody);
  if (!body) return channel::Outcome::failure(body.error());
  if (notifier) notifier(Notification{std::move(title).value(), std::move(body).value()});
  return channel::Outcome::success(nullptr);
}

}  // namespace kelvra::app
