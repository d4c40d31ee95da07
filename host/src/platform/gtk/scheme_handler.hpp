#pragma once
// Serves the private scheme from the asset table.

#include <webkit2/webkit2.h>

#include "app/host_config.hpp"
#include "assets/asset_handler.hpp"

namespace kelvra::platform {

// Registers `config.scheme` on `context` as secure and CORS-enabled and answers its requests with
// `assets` (which must outlive the context).
void register_private_scheme(WebKitWebContext* context, const app::HostConfig& config,
                             const assets::AssetHandler& assets);

}  // namespace kelvra::platform
