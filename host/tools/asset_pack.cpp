#include "asset_pack.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "assets/asset_key.hpp"
#include "assets/brotli.hpp"
#include "digest.hpp"
#include "text/utf8_path.hpp"

namespace kelvra::assets {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBlobSymbol = "kelvra_embedded_asset_blob";

text::Result<std::vector<std::uint8_t>> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return text::Error{"cannot open " + path.string()};
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return text::Error{"cannot read " + path.string()};
  return bytes;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool iequals(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Only addresses inside the page's own tree are in the table.
bool is_local(std::string_view src) {
  return !src.empty() && !src.starts_with("//") && src.find("://") == std::string_view::npos &&
         !src.starts_with("data:");
}

// A C++ string literal for arbitrary bytes. Octal escapes always take three digits so that a
// following digit cannot join them.
std::string cpp_literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F && c != '?') {
      out += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
  }
  return out + "\"";
}

std::string assembler_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::vector<std::string> script_sources(std::string_view html) {
  std::vector<std::string> sources;
  std::size_t at = 0;
  while (true) {
    at = html.find('<', at);
    if (at == std::string_view::npos) break;
    ++at;
    if (html.size() - at < 7 || !iequals(html.substr(at, 6), "script") ||
        !(is_space(html[at + 6]) || html[at + 6] == '>' || html[at + 6] == '/')) {
      continue;
    }
    std::size_t i = at + 6;
    // Attributes up to the end of the start tag.
    while (i < html.size() && html[i] != '>') {
      while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
      const std::size_t name_start = i;
      while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' &&
             html[i] != '/') {
        ++i;
      }
      const std::string_view name = html.substr(name_start, i - name_start);
      while (i < html.size() && is_space(html[i])) ++i;
      std::string_view value;
      if (i < html.size() && html[i] == '=') {
        ++i;
        while (i < html.size() && is_space(html[i])) ++i;
        if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
          const char quote = html[i++];
          const std::size_t end = std::min(html.find(quote, i), html.size());
          value = html.substr(i, end - i);
          i = end + 1;
        } else {
          const std::size_t value_start = i;
          while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
          value = html.substr(value_start, i - value_start);
        }
      }
      if (iequals(name, "src")) sources.emplace_back(value);
      if (name.empty() && i < html.size() && html[i] != '>') ++i;  // stray character
    }
    at = i;
  }
  return sources;
}

std::string sha256_source_expression(std::span<const std::uint8_t> bytes) {
  return "'sha256-" + sha256_base64(bytes) + "'";
}

namespace {

constexpr std::string_view kManifestHeader = "kelvra-assets brotli q9 w22\n";

// The previous compressed bytes of `key`, if they decode to exactly `content`.
std::optional<std::span<const std::uint8_t>> reusable(const Pack& previous, const std::string& key,
                                                      const std::vector<std::uint8_t>& content) {
  const auto found = std::find_if(previous.assets.begin(), previous.assets.end(),
                                  [&](const PackedAsset& asset) { return asset.key == key; });
  if (found == previous.assets.end() || found->offset > previous.blob.size() ||
      found->size > previous.blob.size() - found->offset) {
    return std::nullopt;
  }
  const auto compressed = std::span(previous.blob).subspan(found->offset, found->size);
  const auto decoded = brotli_decompress(compressed);
  if (!decoded || decoded.value() != content) return std::nullopt;
  return compressed;
}

}  // namespace

Pack load_previous_pack(const fs::path& out) {
  Pack previous;
  std::ifstream manifest(out / "assets.manifest", std::ios::binary);
  std::string header;
  if (!std::getline(manifest, header) || header + "\n" != kManifestHeader) return {};
  for (std::string line; std::getline(manifest, line);) {
    std::istringstream fields(line);
    PackedAsset asset;
    if (!(fields >> asset.offset >> asset.size) || fields.get() != ' ') continue;
    std::getline(fields, asset.key);
    previous.assets.push_back(std::move(asset));
  }
  auto bytes = read_file(out / "assets.bin");
  if (!bytes) return {};
  previous.blob = std::move(bytes).value();
  return previous;
}

std::string render_manifest(const Pack& pack) {
  std::string out(kManifestHeader);
  for (const PackedAsset& asset : pack.assets) {
    out += std::to_string(asset.offset) + " " + std::to_string(asset.size) + " " + asset.key + "\n";
  }
  return out;
}

text::Result<Pack> pack_directory(const fs::path& dist, const Pack& previous) {
  std::error_code error;
  if (!fs::is_directory(dist, error)) return text::Error{dist.string() + " is not a directory"};

  std::map<std::string, fs::path> files;  // ordered by key: the output does not depend on readdir
  for (fs::recursive_directory_iterator it(dist, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string relative = text::generic_path_to_utf8(it->path().lexically_relative(dist));
    const std::string key = asset_key(relative);
    const auto [existing, inserted] = files.emplace(key, it->path());
    if (!inserted) {
      return text::Error{existing->second.string() + " and " + it->path().string() +
                         " both map to " + key};
    }
  }
  if (error) return text::Error{"cannot list " + dist.string() + ": " + error.message()};
  if (!files.contains("/index.html")) return text::Error{"no index.html in " + dist.string()};

  Pack pack;
  for (const auto& [key, path] : files) {
    auto bytes = read_file(path);
    if (!bytes) return text::Error{bytes.error()};
    if (const auto kept = reusable(previous, key, bytes.value())) {
      pack.assets.push_back({key, pack.blob.size(), kept->size()});
      pack.blob.insert(pack.blob.end(), kept->begin(), kept->end());
      ++pack.reused;
      continue;
    }
    auto compressed = brotli_compress(bytes.value());
    if (!compressed) return text::Error{path.string() + ": " + compressed.error()};
    pack.assets.push_back({key, pack.blob.size(), compressed.value().size()});
    pack.blob.insert(pack.blob.end(), compressed.value().begin(), compressed.value().end());
  }

  auto index = read_file(files.at("/index.html"));
  if (!index) return text::Error{index.error()};
  const std::string html(index.value().begin(), index.value().end());
  for (const std::string& src : script_sources(html)) {
    const std::string_view address(src.data(), std::min(src.find_first_of("?#"), src.size()));
    if (!is_local(address)) continue;
    const auto file = files.find(asset_key(address));
    if (file == files.end()) {
      return text::Error{"index.html loads " + src + ", which is not in " + dist.string()};
    }
    auto script = read_file(file->second);
    if (!script) return text::Error{script.error()};
    std::string digest = sha256_source_expression(script.value());
    if (std::find(pack.script_digests.begin(), pack.script_digests.end(), digest) ==
        pack.script_digests.end()) {
      pack.script_digests.push_back(std::move(digest));
    }
  }
  return pack;
}

std::string render_assembly(const fs::path& blob_path) {
  const std::string symbol(kBlobSymbol);
  // A path rooted at "/" stays as given: a packer built for Windows runs under wine during a
  // cross build, where absolute() would put a drive letter before it that the build machine's
  // assembler cannot read.
  const fs::path blob = blob_path.has_root_directory() ? blob_path : fs::absolute(blob_path);
  // .incbin keeps the data out of the compiler: a C array of this size takes tens of seconds and
  // gigabytes to compile.
  std::string out = "/* Generated by kelvra_pack_assets; do not edit. */\n";
#ifdef _WIN32
  // PE/COFF has no symbol types, sizes or visibility, nor a GNU stack note.
  out += "  .section .rdata$kelvra_assets,\"dr\"\n";
  out += "  .balign 16\n";
  out += "  .globl " + symbol + "\n";
  out += symbol + ":\n";
  out += "  .incbin " + assembler_string(text::generic_path_to_utf8(blob)) + "\n";
  out += "  .byte 0\n";  // keeps the symbol's storage non-empty when the blob is empty
#else
  out += "  .section .rodata.kelvra_assets,\"a\",@progbits\n";
  out += "  .balign 16\n";
  out += "  .globl " + symbol + "\n";
  out += "  .hidden " + symbol + "\n";
  out += "  .type " + symbol + ", @object\n";
  out += symbol + ":\n";
  out += "  .incbin " + assembler_string(text::generic_path_to_utf8(blob)) + "\n";
  out += "  .size " + symbol + ", . - " + symbol + "\n";
  out += "  .byte 0\n";  // keeps the symbol's storage non-empty when the blob is empty
  out += "  .section .note.GNU-stack,\"\",@progbits\n";
#endif
  return out;
}

std::string render_table_source(const Pack& pack) {
  const std::string symbol(kBlobSymbol);
  std::string out = "// Generated by kelvra_pack_assets; do not edit.\n";
  out += "#include <array>\n#include <cstdint>\n#include <string_view>\n\n";
  out += "#include \"assets/embedded.hpp\"\n\n";
  out += "extern \"C\" const std::uint8_t " + symbol + "[];\n\n";
  out += "namespace kelvra::assets {\n\nnamespace {\n\n";
  out += "using namespace std::string_view_literals;\n\n";
  out += "constexpr std::array<std::string_view, " + std::to_string(pack.script_digests.size()) +
         "> kScriptDigests{{\n";
  for (const std::string& digest : pack.script_digests) {
    out += "    " + cpp_literal(digest) + "sv,\n";
  }
  out += "}};\n\n}  // namespace\n\n";
  out += "const AssetTable& embedded_asset_table() {\n";
  out += "  // Built on first use, so that no other static initialiser can see it half made.\n";
  out += "  static const std::array<AssetEntry, " + std::to_string(pack.assets.size()) +
         "> entries{{\n";
  for (const PackedAsset& asset : pack.assets) {
    out += "      {" + cpp_literal(asset.key) + "sv, {" + symbol + " + " +
           std::to_string(asset.offset) + ", " + std::to_string(asset.size) + "}},\n";
  }
  out += "  }};\n";
  out += "  static const AssetTable table(entries);\n";
  out += "  return table;\n}\n\n";
  out += "std::span<const std::string_view> script_digests() { return kScriptDigests; }\n\n";
  out += "}  // namespace kelvra::assets\n";
  return out;
}

text::Result<bool> write_if_changed(const fs::path& path, std::span<const std::uint8_t> content) {
  std::error_code error;
  if (fs::is_regular_file(path, error) && fs::file_size(path, error) == content.size()) {
    auto existing = read_file(path);
    if (existing && std::equal(existing.value().begin(), existing.value().end(), content.begin(),
                               content.end())) {
      return false;
    }
  }
  // Written beside the target and renamed over it, so an interrupted build never leaves a
  // half-written file that looks current.
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
      fs::remove(temporary, error);
      return text::Error{"cannot write " + temporary.string()};
    }
  }
  fs::rename(temporary, path, error);
  if (error) return text::Error{"cannot replace " + path.string() + ": " + error.message()};
  return true;
}

text::Result<Pack> pack_assets(const fs::path& dist, const fs::path& out) {
  auto pack = pack_directory(dist, load_previous_pack(out));
  if (!pack) return pack;

  std::error_code error;
  fs::create_directories(out, error);
  if (error) return text::Error{"cannot create " + out.string() + ": " + error.message()};

  const fs::path blob_path = out / "assets.bin";
  const std::string assembly = render_assembly(blob_path);
  const std::string table = render_table_source(pack.value());
  const auto bytes = [](const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  const std::string manifest = render_manifest(pack.value());
  for (auto written : {write_if_changed(blob_path, pack.value().blob),
                       write_if_changed(out / "embedded_assets.S", bytes(assembly)),
                       write_if_changed(out / "embedded_assets.cpp", bytes(table)),
                       write_if_changed(out / "assets.manifest", bytes(manifest))}) {
    if (!written) return text::Error{written.error()};
  }
  return pack;
}

}  // namespace kelvra::assets
