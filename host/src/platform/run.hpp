#pragma once
// The desktop shell: one window with the page, until the user closes it.

#include "app/host_config.hpp"
#include "assets/asset_handler.hpp"
#include "channel/router.hpp"

namespace kelvra::platform {

// Makes every decision about the process's environment (variables that libraries and started
// programs read) while the process is still the only thread. The first call in main(), after the
// configuration is made and before anything starts a thread.
void prepare_process(const app::HostConfig& config);

// Opens the window, serves the private origin with `assets`, carries page commands to `router`
// and runs the event loop. Returns the process's exit status: 0 after the window is closed, 1
// (with the fatal message on standard error) when the shell cannot run.
int run(const app::HostConfig& config, channel::Router& router, const assets::AssetHandler& assets);

}  // namespace kelvra::platform
