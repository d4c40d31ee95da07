#pragma once
// Whether an address belongs to the page's private origin.

#include <string_view>

#include "app/host_config.hpp"

namespace kelvra::app {

// True for "<scheme>://<host>" with any path, query or fragment, and no port or user part.
bool is_private_origin(std::string_view uri, const HostConfig& config);

// True for the addresses the system's default handler may open (the configured scope).
bool may_open_externally(std::string_view uri, const HostConfig& config);

}  // namespace kelvra::app
