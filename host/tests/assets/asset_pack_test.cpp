/*
 * Tests the packer that turns a directory of web files into one blob of Brotli streams, a table of
 * keys and offsets, and digests of the scripts the page loads. Most tests write a small dist into
 * a temporary directory, pack it, and compare the decompressed entries or the output files. Others
 * cover reuse of an earlier output, which must never change the resulting blob. The last test
 * reads the table linked into this program and serves it through AssetHandler.
 */
#include "asset_pack.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/asset_handler.hpp"
#include "assets/brotli.hpp"
#include "assets/embedded.hpp"
#include "support/temp_dir.hpp"
#include "text/utf8_path.hpp"

namespace kelvra::assets {
namespace {

namespace fs = std::filesystem;

// The script address carries "?v=1" but the file on disk does not, so packing works only if the
// query is ignored when the file is looked up.
const std::string kIndex =
    "<!DOCTYPE html>\n<html lang=\"en\">\n  <head>\n"
    "    <script type=\"module\" crossorigin src=\"/assets/index-abc.js?v=1\"></script>\n"
    "    <link rel=\"stylesheet\" href=\"/assets/index.css\">\n  </head>\n"
    "  <body><div id=\"root\"></div></body>\n</html>\n";
// The digest below covers these exact bytes, the final newline included. The fixture's script is
// checked against the same digest, so a change here means changing both.
const std::string kScript = "console.log(\"kelvra\");\n";
// sha256sum of kScript, as base64.
const std::string kScriptDigest = "'sha256-OtaB/f12hfknyHrZs21T8vniYKKNLPE4qA3qOKOIaOs='";

// Binary mode keeps line endings as they are on Windows, so comparisons are exact. A file that
// cannot be opened reads as an empty string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the content is written out before
  // anything is packed.
  std::ofstream(path, std::ios::binary) << text;
}

using test_support::TempDir;

// A small dist: the page, its script, a stylesheet, a nested binary file.
void make_dist(const fs::path& dist) {
  write_text(dist / "index.html", kIndex);
  write_text(dist / "assets/index-abc.js", kScript);
  write_text(dist / "assets/index.css", "body { margin: 0 }\n");
  write_text(dist / "sounds/deep/rain.aac",
             std::string("\xFF\xF1\x4C\x80", 4) + std::string(5000, 'r'));
}

TEST(AssetPack, PacksEveryFileSortedByKeyWithItsScriptDigest) {
  TempDir temp;
  const fs::path dist = temp.path() / "dist";
  make_dist(dist);

  const auto pack = pack_directory(dist);
  ASSERT_TRUE(pack) << pack.error();
  std::vector<std::string> keys;
  for (const auto& asset : pack.value().assets) keys.push_back(asset.key);
  // Keys are in byte order: "-" (0x2D) sorts before "." (0x2E), which puts index-abc.js ahead of
  // index.css.
  EXPECT_EQ(keys, (std::vector<std::string>{"/assets/index-abc.js", "/assets/index.css",
                                            "/index.html", "/sounds/deep/rain.aac"}));
  for (const auto& asset : pack.value().assets) {
    // Has to stop the test on failure, because subspan beyond the end of the blob is undefined.
    ASSERT_LE(asset.offset + asset.size, pack.value().blob.size());
    const auto bytes =
        brotli_decompress(std::span(pack.value().blob).subspan(asset.offset, asset.size));
    ASSERT_TRUE(bytes) << asset.key;
    // The leading slash is cut off, since joining an absolute path would discard dist.
    EXPECT_EQ(std::string(bytes.value().begin(), bytes.value().end()),
              read_text(dist / asset.key.substr(1)))
        << asset.key;
  }
  // The page loads one script, so there is one digest; the stylesheet gets none.
  EXPECT_EQ(pack.value().script_digests, std::vector<std::string>{kScriptDigest});
}

TEST(AssetPack, RefusesADistThatCannotMakeAWorkingPage) {
  TempDir temp;
  const fs::path no_index = temp.path() / "no-index";
  write_text(no_index / "assets/index-abc.js", kScript);
  const fs::path missing_script = temp.path() / "missing-script";
  write_text(missing_script / "index.html", kIndex);

  const struct {
    fs::path dist;
    const char* error_part;
  } cases[] = {
      {temp.path() / "absent", "is not a directory"},
      {no_index, "no index.html"},
      {missing_script, "index.html loads /assets/index-abc.js?v=1, which is not in"},
  };
  for (const auto& c : cases) {
    const auto pack = pack_directory(c.dist);
    ASSERT_FALSE(pack) << c.dist;
    // Only a fragment is searched for, which leaves the rest of the message free to vary.
    EXPECT_NE(pack.error().find(c.error_part), std::string::npos) << pack.error();
  }
}

TEST(AssetPack, FindsScriptSources) {
  const struct {
    const char* html;
    std::vector<std::string> sources;
  } cases[] = {
      {"<script type=\"module\" crossorigin src=\"/assets/a.js\"></script>", {"/assets/a.js"}},
      {"<SCRIPT SRC='b.js'></SCRIPT>", {"b.js"}},
      {"<script defer src=c.js>", {"c.js"}},
      {"<script data-src=\"no\" src = \"yes.js\">", {"yes.js"}},
      {"<script>let src = 'inline';</script><scripts src=\"x\"><img src=\"i.png\">", {}},
      {"<script src=\"1.js\"></script>\n<script src=\"2.js\"/>", {"1.js", "2.js"}},
      {"<script src=\"unterminated", {"unterminated"}},
  };
  // Tag and attribute names match in any case and as whole names, so data-src and <scripts> do not
  // count. The value may be quoted either way or not at all, and an unclosed quote runs to the end
  // of the text.
  for (const auto& c : cases) EXPECT_EQ(script_sources(c.html), c.sources) << c.html;
}

TEST(AssetPack, DigestIsTheBase64Sha256SourceExpression) {
  const std::string abc = "abc";
  EXPECT_EQ(sha256_source_expression(
                std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size())),
            "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // Empty input is valid and gives the digest of zero bytes.
  EXPECT_EQ(sha256_source_expression({}), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

TEST(AssetPack, RewritesOutputsOnlyWhenTheirContentChanges) {
  TempDir temp;
  const fs::path dist = temp.path() / "dist";
  const fs::path out = temp.path() / "out";
  make_dist(dist);

  const auto first = pack_assets(dist, out);
  ASSERT_TRUE(first) << first.error();
  // The output directory does not exist yet, so there is nothing to reuse.
  EXPECT_EQ(first.value().reused, 0u);
  const std::vector<fs::path> outputs = {out / "assets.bin", out / "embedded_assets.S",
                                         out / "embedded_assets.cpp", out / "assets.manifest"};
  // Whole seconds: Windows keeps file times in steps of 100 ns, FAT in steps of 2 s.
  const auto long_ago = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() -
                                                                 std::chrono::hours(24));
  for (const auto& output : outputs) {
    ASSERT_TRUE(fs::exists(output)) << output;
    // Dated back a day, so that a rewrite shows clearly in the file time even where the clock
    // steps are coarse.
    fs::last_write_time(output, long_ago);
  }
  EXPECT_NE(read_text(out / "embedded_assets.S")
                .find(".incbin \"" + text::generic_path_to_utf8(out / "assets.bin") + "\""),
            std::string::npos);
  EXPECT_NE(read_text(out / "embedded_assets.cpp").find(kScriptDigest), std::string::npos);

  const auto again = pack_assets(dist, out);
  ASSERT_TRUE(again);
  // This counts assets, not output files, though there happen to be four of each. After the
  // stylesheet changes below it drops to 3.
  EXPECT_EQ(again.value().reused, 4u);
  EXPECT_EQ(again.value().blob, first.value().blob);
  for (const auto& output : outputs) EXPECT_EQ(fs::last_write_time(output), long_ago) << output;

  // A changed stylesheet is compressed again and changes the blob and the table, never the
  // assembler file.
  write_text(dist / "assets/index.css", "body { margin: 0; padding: 0 }\n");
  // Read before packing again, because that run overwrites the file.
  const std::string old_table = read_text(out / "embedded_assets.cpp");
  const auto changed = pack_assets(dist, out);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed.value().reused, 3u);
  EXPECT_NE(fs::last_write_time(out / "assets.bin"), long_ago);
  EXPECT_NE(read_text(out / "embedded_assets.cpp"), old_table);
  EXPECT_EQ(fs::last_write_time(out / "embedded_assets.S"), long_ago);
}

TEST(AssetPack, DamagedPreviousOutputIsNotReused) {
  TempDir temp;
  const fs::path dist = temp.path() / "dist";
  const fs::path out = temp.path() / "out";
  make_dist(dist);
  const auto first = pack_assets(dist, out);
  ASSERT_TRUE(first);

  // Zeros of the same length: a check of the size alone would accept this blob, so its content has
  // to be verified before reuse.
  write_text(out / "assets.bin", std::string(first.value().blob.size(), '\0'));
  const auto repacked = pack_assets(dist, out);
  ASSERT_TRUE(repacked);
  EXPECT_EQ(repacked.value().reused, 0u);
  EXPECT_EQ(read_text(out / "assets.bin"),
            std::string(first.value().blob.begin(), first.value().blob.end()));

  // The blob is intact again after the repack, so only the manifest is damaged now. One line holds
  // a number far larger than the blob and another has no fields to read; the result must still be
  // the same blob, compressed from scratch.
  write_text(out / "assets.manifest",
             "kelvra-assets brotli q9 w22\n0 999999 /index.html\nnonsense\n");
  const auto from_bad_manifest = pack_assets(dist, out);
  ASSERT_TRUE(from_bad_manifest);
  EXPECT_EQ(from_bad_manifest.value().reused, 0u);
  EXPECT_EQ(from_bad_manifest.value().blob, first.value().blob);
}

// The table generated at build time from host/tests/assets/fixture_dist and linked into this
// test: the assembler include, the key literals and the offsets all have to line up.
TEST(EmbeddedAssets, GeneratedTableServesTheFilesItWasBuiltFrom) {
  const fs::path dist = KELVRA_FIXTURE_DIST;
  const AssetTable& table = embedded_asset_table();
  EXPECT_EQ(table.size(), 3u);
  // The name with a non-ASCII letter checks that its UTF-8 bytes survive in the generated key
  // literal. The file itself is opened through utf8_to_path, as a narrow string would be read in
  // the ANSI code page on Windows.
  for (const char* relative : {"index.html", "assets/index-abc.js", "caf\xC3\xA9.txt"}) {
    const auto compressed = table.find(std::string("/") + relative);
    ASSERT_TRUE(compressed) << relative;
    const auto bytes = brotli_decompress(*compressed);
    ASSERT_TRUE(bytes) << relative;
    EXPECT_EQ(std::string(bytes.value().begin(), bytes.value().end()),
              read_text(dist / text::utf8_to_path(relative)))
        << relative;
  }
  ASSERT_EQ(script_digests().size(), 1u);
  // Holds only while the fixture's script has the same bytes as kScript.
  EXPECT_EQ(script_digests()[0], kScriptDigest);

  std::ostringstream diagnostics;
  const AssetHandler handler(table, "kelvra", diagnostics);
  const auto page = handler.handle("kelvra://localhost/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page.value().content_type, "text/html");
  const auto script = handler.handle("kelvra://localhost/assets/index-abc.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script.value().content_type, "text/javascript");
  // A fallback would have written a line here, so both requests were answered by their own
  // entries.
  EXPECT_EQ(diagnostics.str(), "");
}

}  // namespace
}  // namespace kelvra::assets
