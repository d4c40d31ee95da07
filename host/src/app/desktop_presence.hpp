#pragma once
// The host's `showPresence` command: what the page wants the desktop to show of it outside its
// window (the panel indicator, the media controls) and which of its actions can run now.

#include <chrono>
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
  // The time left, the phase and the task ("24:13 left · Pomodoro · write the report"), for the
  // indicator's title, which panels show as its tooltip.
  std::string tooltip;
  bool can_start_timer = false;
  bool can_pause_timer = false;
  // The ambient mix: the sounds that play now, or, while it is paused, the ones that play
  // again on play.
  std::vector<std::string> sounds;
  bool sounds_playing = false;
  // Closing the window leaves the program running in the panel (when a panel shows it).
  bool keep_running = false;
  // How much of the running or paused phase has passed, from 0 to 1; none while no phase is
  // under way.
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
// `soundsPlaying`, `keepRunning` and `progress` (a number from 0 to 1, or null or left out),
// passes them to `sink` and answers null.
channel::Outcome show_presence(const channel::Json& message, const PresenceSink& sink);

// The panel icon shows the phase's progress as a ring in this many steps.
inline constexpr int kProgressSteps = 24;

// The ring's step for `progress` (rounded down, so the ring is full only at the very end);
// -1 for no ring.
int progress_step(const std::optional<double>& progress);

// How long to wait before the panel icon that shows step `drawn` (drawn `since_drawn` ago) is
// drawn again for step `wanted`: never (nullopt) when they are the same; at once when the ring
// comes or goes (a phase starts or ends); otherwise no sooner than a minute after the last
// drawing, since each drawing is a new image for the panel to load.
std::optional<std::chrono::milliseconds> icon_redraw_wait(int drawn, int wanted,
                                                          std::chrono::milliseconds since_drawn);

// The media controls' title for the mix: its sounds joined ("Rain, Fire"), or the product's
// name when there are none.
std::string mix_title(const std::vector<std::string>& sounds, const std::string& product_name);

}  // namespace kelvra::app
