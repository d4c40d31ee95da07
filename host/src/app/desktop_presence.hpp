#pragma once
// The host's `showPresence` command: what the page wants the desktop to show of it outside its
// window (the panel indicator, the media controls) and which of its actions can run now.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "channel/outcome.hpp"

namespace kelvra::app {

struct DesktopPresence {
  // The time left while a phase runs or is paused ("24:13"); empty otherwise.
  std::string label;
  // The phase and the task, for the indicator's tooltip.
  std::string tooltip;
  bool can_start_timer = false;
  bool can_pause_timer = false;
  // The ambient mix: the sounds that play now, or, while it is paused, the ones that play
  // again on play.
  std::vector<std::string> sounds;
  bool sounds_playing = false;
  // Closing the window leaves the program running in the panel (when a panel shows it).
  bool keep_running = false;
  // The part of the phase that is over (0 to 1) while a phase runs or is paused, for the
  // taskbar button; unknown when the page leaves it out.
  std::optional<double> progress;

  bool operator==(const DesktopPresence&) const = default;
};

// Hands a checked presence to the desktop. Empty when the host has no desktop to tell.
using PresenceSink = std::function<void(const DesktopPresence&)>;

inline constexpr std::size_t kMaxPresenceLabel = 16;
inline constexpr std::size_t kMaxPresenceTooltip = 200;
inline constexpr std::size_t kMaxPresenceSounds = 8;
inline constexpr std::size_t kMaxSoundName = 40;

// Reads `label`, `tooltip`, `canStartTimer`, `canPauseTimer`, `sounds` (a list of names),
// `soundsPlaying`, `keepRunning` and the optional `progress` (a number from 0 to 1; null or
// absent when unknown), passes them to `sink` and answers null.
channel::Outcome show_presence(const channel::Json& message, const PresenceSink& sink);

// The media controls' title for the mix: its sounds joined ("Rain, Fire"), or the product's
// name when there are none.
std::string mix_title(const std::vector<std::string>& sounds, const std::string& product_name);

}  // namespace kelvra::app
