#pragma once
// SHA-256 in base64, as a Content-Security-Policy source expression carries it. GLib computes it
// on Linux and the system's CNG on Windows (digest_glib.cpp, digest_windows.cpp).

#include <cstdint>
#include <span>
#include <string>

namespace kelvra::assets {

std::string sha256_base64(std::span<const std::uint8_t> bytes);

}  // namespace kelvra::assets
