#pragma once
// The application's actions. The window's keys, the panel's menu and the desktop's media
// controls all activate these, so each action has one home.

#include <gtk/gtk.h>

#include <cstdint>
#include <string_view>

#include "platform/gtk/message_channel.hpp"

namespace kelvra::platform {

inline constexpr const char* kShowWindowAction = "show-window";
inline constexpr const char* kHideWindowAction = "hide-window";
inline constexpr const char* kQuitAction = "quit";
// Actions the page owns: each asks the page through the channel.
inline constexpr const char* kStartTimerAction = "start-timer";
inline constexpr const char* kPauseTimerAction = "pause-timer";
inline constexpr const char* kPlaySoundsAction = "play-sounds";
inline constexpr const char* kPauseSoundsAction = "pause-sounds";

// Adds the actions to `application` for its one `window`, whose page `channel` reaches. Quit
// destroys the window, which ends the main loop. The page's actions start disabled.
void install_app_actions(GtkApplication* application, GtkWindow* window, MessageChannel& channel);

// Runs the action `name` of the running application; nothing when it has none by that name or
// the action is disabled.
void activate_app_action(const char* name);
void set_app_action_enabled(const char* name, bool enabled);
// Tells the page `news` ("away", "back") with its instant; nothing before the window exists.
void tell_page(const char* news, std::int64_t at_ms);

// Tells the page `page_action` (one of its host actions) through the channel of the
// application's window; nothing before the actions are installed.
void post_to_page(std::string_view page_action);
// Hands the page the value `name` set from outside, in the same way.
void post_value_to_page(std::string_view name, const channel::Json& value);

}  // namespace kelvra::platform
