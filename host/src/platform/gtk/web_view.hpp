#pragma once
// The web context (local storage, languages, private scheme) and the one web view.

#include <webkit2/webkit2.h>

#include <filesystem>

#include "app/host_config.hpp"
#include "assets/asset_handler.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace kelvra::platform {

struct WebViewOptions {
  std::filesystem::path data_dir;  // local storage lives under it
  bool automation = false;
  // Composite nothing: every frame is painted on the CPU, as a software rasteriser would anyway.
  bool compositing_off = false;
};

GObjectPtr<WebKitWebContext> make_web_context(const app::HostConfig& config,
                                              const assets::AssetHandler& assets,
                                              const WebViewOptions& options);

// A floating reference, as GTK widgets are: the container that takes it owns it.
WebKitWebView* make_web_view(WebKitWebContext* context, WebKitUserContentManager* content,
                             const WebViewOptions& options);

}  // namespace kelvra::platform
