#pragma once
// The private origin served through WebResourceRequested.

#include "app/host_config.hpp"
#include "assets/asset_handler.hpp"
#include "platform/win32/com.hpp"

namespace kelvra::platform {

// Answers every request for web_origin(config) from `assets`, with the same fallbacks as on
// Linux, the body in a memory stream and Access-Control-Allow-Origin naming the https origin the
// page really has. `assets` must outlive the view.
HRESULT serve_private_origin(ICoreWebView2* view, ICoreWebView2Environment* environment,
                             const app::HostConfig& config, const assets::AssetHandler& assets);

}  // namespace kelvra::platform
