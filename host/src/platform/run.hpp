#pragma once
// The desktop shell: one window with the page, until the user closes it.

#include "app/host_config.hpp"
#include "assets/asset_handler.hpp"
#include "channel/router.hpp"

namespace kelvra::platform {

// Every decision that changes the process's environment, taken while the process still has one
// thread (the first thing main does): the environment is never changed once a second thread
// exists, and the web processes started later inherit it.
void prepare_process(const app::HostConfig& config);

// Opens the window, serves the private origin with `assets`, carries page commands to `router`
// and runs the event loop. Returns the process's exit status: 0 after the window is closed, 1
// (with the fatal message on standard error) when the shell cannot run.
int run(const app::HostConfig& config, channel::Router& router, const assets::AssetHandler& assets);

}  // namespace kelvra::platform
