#pragma once
// Serves the private scheme from the asset table.

#include <webkit2/webkit2.h>

#include "app/host_config.hpp"
#include "assets/asset_handler.hpp"

namespace kelvra::platform {

// Registers `config.scheme` on `context` as secure and CORS-enabled and answers its requests with
// `assets` (which must outlive the context). With `bare_page`, every request is answered with a
// one-line page instead: the start-up benchmark's baseline.
void register_private_scheme(WebKitWebContext* context, const app::HostConfig& config,
                             const assets::AssetHandler& assets, bool bare_page);

}  // namespace kelvra::platform
