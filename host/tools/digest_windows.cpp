// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>
// clang-format on

#include <algorithm>
#include <stdexcept>
#include <string>

#include "digest.hpp"

namespace kelvra::assets {
namespace {

// The packer runs at build time; a failing system call there stops the build with its status.
void check(NTSTATUS status, const char* call) {
  if (!BCRYPT_SUCCESS(status)) {
    throw std::runtime_error(std::string(call) + " failed: " + std::to_string(status));
  }
}

}  // namespace

std::string sha256_base64(std::span<const std::uint8_t> bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  check(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0),
        "BCryptOpenAlgorithmProvider");
  BCRYPT_HASH_HANDLE hash = nullptr;
  NTSTATUS status = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
  // BCryptHashData takes a 32-bit length; feed large inputs in pieces.
  constexpr std::size_t kPiece = 1 << 30;
  for (std::size_t done = 0; BCRYPT_SUCCESS(status) && done < bytes.size(); done += kPiece) {
    const std::size_t piece = std::min(kPiece, bytes.size() - done);
    status =
        BCryptHashData(hash, const_cast<PUCHAR>(bytes.data() + done), static_cast<ULONG>(piece), 0);
  }
  UCHAR digest[32];
  if (BCRYPT_SUCCESS(status)) status = BCryptFinishHash(hash, digest, sizeof digest, 0);
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  check(status, "SHA-256");

  constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD size = 0;
  if (!CryptBinaryToStringA(digest, sizeof digest, kFlags, nullptr, &size)) {
    throw std::runtime_error("CryptBinaryToStringA failed");
  }
  std::string text(size, '\0');
  if (!CryptBinaryToStringA(digest, sizeof digest, kFlags, text.data(), &size)) {
    throw std::runtime_error("CryptBinaryToStringA failed");
  }
  text.resize(size);  // the second call counts without the terminating NUL
  return text;
}

}  // namespace kelvra::assets
