#pragma once
// The host's `notify` command: one desktop notification with a title and a body.

#include <cstddef>
#include <functional>
#include <string>

#include "channel/outcome.hpp"

namespace kelvra::app {

struct Notification {
  std::string title;
  std::string body;
};

// Hands a checked notification to the desktop. Empty when the host has no desktop to tell.
using Notifier = std::function<void(const Notification&)>;

// Longest texts accepted, in characters: notification bubbles show a line or two.
inline constexpr std::size_t kMaxNotificationTitle = 100;
inline constexpr std::size_t kMaxNotificationBody = 300;

// Checks `title` and `body` (texts of valid UTF-8 within the limits above), passes them to
// `notifier` and answers null. Whether the desktop shows it is not reported: a missing
// notification service is not the page's failure.
channel::Outcome notify(const channel::Json& message, const Notifier& notifier);

}  // namespace kelvra::app
