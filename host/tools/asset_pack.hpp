#pragma once
// Packs a front-end build directory into the embedded asset table: the compressed bytes in one
// blob, an assembler file that includes the blob, and the C++ table that points into it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.hpp"

namespace kelvra::assets {

struct PackedAsset {
  std::string key;
  std::size_t offset = 0;  // into the blob
  std::size_t size = 0;    // compressed
};

struct Pack {
  std::vector<PackedAsset> assets;  // sorted by key
  std::vector<std::uint8_t> blob;
  std::vector<std::string> script_digests;
  std::size_t reused = 0;  // assets whose compressed bytes came from the previous pack
};

// Reads what pack_assets left in `out` last time (empty when nothing usable is there).
Pack load_previous_pack(const std::filesystem::path& out);

// A line per asset ("<offset> <size> <key>") after a header naming the compression settings;
// lets the next run find the previous compressed bytes of each key.
std::string render_manifest(const Pack& pack);

// The src attributes of the <script> elements of an HTML document, in document order.
std::vector<std::string> script_sources(std::string_view html);

// "'sha256-<base64>'": a content-security-policy source expression for `bytes`.
std::string sha256_source_expression(std::span<const std::uint8_t> bytes);

// Every regular file under `dist`, keyed and compressed. Fails when index.html is missing, when
// two files map to one key, or when index.html loads a local script that is not there.
// Compressing at quality 9 takes seconds per megabyte, so a file whose previous compressed bytes
// (from `previous`) still decompress to exactly its content keeps them.
text::Result<Pack> pack_directory(const std::filesystem::path& dist, const Pack& previous = {});

std::string render_assembly(const std::filesystem::path& blob_path);
std::string render_table_source(const Pack& pack);

// Replaces `path` with `content` unless it already holds exactly that; true when it wrote.
text::Result<bool> write_if_changed(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> content);

// pack_directory (reusing the previous pack in `out`) + the outputs in `out`: assets.bin,
// embedded_assets.S, embedded_assets.cpp and assets.manifest. Files whose content is unchanged are
// left untouched so that the build does not reassemble or relink for nothing.
text::Result<Pack> pack_assets(const std::filesystem::path& dist, const std::filesystem::path& out);

}  // namespace kelvra::assets
