#pragma once
// The private origin as WebView2 sees it. It loads no custom schemes, so the page lives at
// "https://<scheme>.<host>" (".localhost" names never leave the machine), and each request is
// turned back into the "<scheme>://<host>" address the asset handler answers.

#include <optional>
#include <string>
#include <string_view>

#include "app/host_config.hpp"

namespace kelvra::platform {

// "https://kelvra.localhost": no port, no trailing slash.
std::string web_origin(const app::HostConfig& config);

// True for addresses of web_origin with any path, query or fragment, and no port or user part.
bool is_web_origin(std::string_view uri, const app::HostConfig& config);

// "https://kelvra.localhost/a?b" as "kelvra://localhost/a?b"; nullopt for any other address.
std::optional<std::string> private_scheme_address(std::string_view uri,
                                                  const app::HostConfig& config);

}  // namespace kelvra::platform
