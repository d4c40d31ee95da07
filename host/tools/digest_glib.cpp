/*
 * Runs the bytes through a GLib checksum and base64-encodes the raw digest, not its hex form.
 */
#include <glib.h>

#include <algorithm>
#include <memory>

#include "digest.hpp"

namespace kelvra::assets {

std::string sha256_base64(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                  &g_checksum_free);
  // g_checksum_update takes a signed length; feed large inputs in pieces.
  constexpr std::size_t kPiece = 1 << 30;
  // Empty input skips the loop and yields the digest of zero bytes; 2.5 GiB goes in as 1, 1 and
  // 0.5 GiB.
  for (std::size_t done = 0; done < bytes.size(); done += kPiece) {
    const std::size_t piece = std::min(kPiece, bytes.size() - done);
    g_checksum_update(checksum.get(), bytes.data() + done, static_cast<gssize>(piece));
  }
  std::uint8_t digest[32];
  // In: the buffer's capacity; out: the bytes written, 32 for SHA-256, which become 44 base64
  // characters.
  gsize digest_size = sizeof digest;
  g_checksum_get_digest(checksum.get(), digest, &digest_size);
  std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest, digest_size), &g_free);
  return std::string(base64.get());
}

}  // namespace kelvra::assets
