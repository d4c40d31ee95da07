#include "app/away.hpp"

#include <algorithm>

#include "channel/args.hpp"

namespace kelvra::app {

void AwayState::watch(int idle_seconds) {
  idle_seconds_ = std::max(0, idle_seconds);
  if (idle_seconds_ > 0) return;
  locked_since_.reset();
  asleep_since_.reset();
  idle_since_.reset();
  away_ = false;
}

void AwayState::locked(bool on, std::int64_t now_ms) {
  if (!watching()) return;
  if (!on)
    locked_since_.reset();
  else if (!locked_since_)
    locked_since_ = now_ms;
  settle(now_ms);
}

void AwayState::asleep(bool on, std::int64_t now_ms) {
  if (!watching()) return;
  if (!on)
    asleep_since_.reset();
  else if (!asleep_since_)
    asleep_since_ = now_ms;
  settle(now_ms);
}

void AwayState::idle_for(std::int64_t idle_ms, std::int64_t now_ms) {
  if (!watching()) return;
  if (idle_ms < std::int64_t{idle_seconds_} * 1000)
    idle_since_.reset();
  else if (!idle_since_)
    idle_since_ = now_ms - idle_ms;
  settle(now_ms);
}

void AwayState::settle(std::int64_t now_ms) {
  std::optional<std::int64_t> since;
  for (const auto& reason : {locked_since_, asleep_since_, idle_since_}) {
    if (reason && (!since || *reason < *since)) since = reason;
  }
  if (since && !away_) {
    away_ = true;
    news_("away", *since);
  } else if (!since && away_) {
    away_ = false;
    news_("back", now_ms);
  }
}

channel::Outcome away_sources_answer(const AwaySources& sources) {
  const bool available = sources.lock || sources.sleep || sources.idle;
  return channel::Outcome::success(
      {{"available", available},
       {"reason", available ? "" : "this desktop tells of no screen lock, suspend or idle time"}});
}

channel::Outcome watch_away(const channel::Json& message, const std::function<void(int)>& watch) {
  const channel::Args args(message, "watchAway");
  const channel::Json* given =
      message.is_object() && message.contains("idleSeconds") ? &message.at("idleSeconds") : nullptr;
  if (!given)
    return channel::Outcome::failure(
        args.invalid("idleSeconds", "missing required key idleSeconds"));
  if (!given->is_number_integer() || given->get<std::int64_t>() < 0 ||
      given->get<std::int64_t>() > kMaxAwayIdleSeconds)
    return channel::Outcome::failure(args.invalid(
        "idleSeconds",
        "expected a whole number of seconds from 0 to " + std::to_string(kMaxAwayIdleSeconds)));
  watch(given->get<int>());
  return channel::Outcome::success(nullptr);
}

}  // namespace kelvra::app
