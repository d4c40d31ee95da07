#include "app/desktop_presence.hpp"

#include <algorithm>

#include "channel/args.hpp"

namespace kelvra::app {

channel::Outcome show_presence(const channel::Json& message, const PresenceSink& sink) {
  const channel::Args args(message, "showPresence");
  DesktopPresence presence;
  // The texts go onto the session bus, which refuses anything but UTF-8.
  auto label = args.short_text("label", kMaxPresenceLabel);
  if (!label) return channel::Outcome::failure(label.error());
  presence.label = std::move(label).value();
  auto tooltip = args.short_text("tooltip", kMaxPresenceTooltip);
  if (!tooltip) return channel::Outcome::failure(tooltip.error());
  presence.tooltip = std::move(tooltip).value();

  const struct {
    const char* key;
    bool* field;
  } flags[] = {{"canStartTimer", &presence.can_start_timer},
               {"canPauseTimer", &presence.can_pause_timer},
               {"soundsPlaying", &presence.sounds_playing},
               {"keepRunning", &presence.keep_running}};
  for (const auto& flag : flags) {
    const auto value = args.boolean(flag.key);
    if (!value) return channel::Outcome::failure(value.error());
    *flag.field = value.value();
  }

  const auto sounds = args.list("sounds");
  if (!sounds) return channel::Outcome::failure(sounds.error());
  if (sounds.value().size() > kMaxPresenceSounds)
    return channel::Outcome::failure(
        args.invalid("sounds", "more than " + std::to_string(kMaxPresenceSounds) + " sounds"));
  for (const channel::Json& name : sounds.value()) {
    // Each name is read as the one argument of a message of its own, so it gets the same checks
    // and reasons as any other text.
    auto text = channel::Args(channel::Json{{"sounds", name}}, "showPresence")
                    .short_text("sounds", kMaxSoundName);
    if (!text) return channel::Outcome::failure(text.error());
    presence.sounds.push_back(std::move(text).value());
  }

  if (const auto progress = message.find("progress");
      progress != message.end() && !progress->is_null()) {
    if (!progress->is_number() || !(progress->get<double>() >= 0 && progress->get<double>() <= 1))
      return channel::Outcome::failure(args.invalid("progress", "not a number from 0 to 1"));
    presence.progress = progress->get<double>();
  }

  if (sink) sink(presence);
  return channel::Outcome::success(nullptr);
}

int progress_step(const std::optional<double>& progress) {
  if (!progress) return -1;
  return std::clamp(static_cast<int>(*progress * kProgressSteps), 0, kProgressSteps);
}

std::optional<std::chrono::milliseconds> icon_redraw_wait(int drawn, int wanted,
                                                          std::chrono::milliseconds since_drawn) {
  using namespace std::chrono_literals;
  if (drawn == wanted) return std::nullopt;
  if (drawn < 0 || wanted < 0) return 0ms;
  return std::max(0ms, std::chrono::milliseconds(1min) - since_drawn);
}

std::string mix_title(const std::vector<std::string>& sounds, const std::string& product_name) {
  if (sounds.empty()) return product_name;
  std::string title;
  for (const std::string& sound : sounds) {
    if (!title.empty()) title += ", ";
    title += sound;
  }
  return title;
}

}  // namespace kelvra::app
