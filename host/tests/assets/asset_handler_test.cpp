#include "assets/asset_handler.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_table.hpp"
#include "assets/brotli.hpp"

namespace kelvra::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

const std::string kPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><body><div id=\"root\"></div></body></html>\n";
const std::string kScript = "const x = 1;\nexport default x;\n";
const std::string kRain = std::string("\xFF\xF1\x4C\x80\x2E\x7F\xFC", 7) + "audio frames";
const std::string kLogo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg/>";
const std::string kAbout = "<html><body>about</body></html>";
const std::string kDocs = "<html><body>docs</body></html>";

// A small table built the way the packer builds the real one, plus one damaged entry.
class TableFixture {
 public:
  explicit TableFixture(bool with_index = true) {
    if (with_index) add("/index.html", kPage);
    add("/assets/index-abc.js", kScript);
    add("/rain.aac", kRain);
    add("/justlogo.svg", kLogo);
    add("/about.html", kAbout);
    add("/docs/index.html", kDocs);
    storage_.push_back({0x1B, 0xFF, 0x00, 0x12, 0x34});  // not a Brotli stream
    keys_.push_back("/broken.png");
    for (std::size_t i = 0; i < keys_.size(); ++i) entries_.push_back({keys_[i], storage_[i]});
    table_ = std::make_unique<AssetTable>(entries_);
  }
  const AssetTable& table() const { return *table_; }

 private:
  void add(std::string key, const std::string& content) {
    storage_.push_back(brotli_compress(bytes_of(content)).value());
    keys_.push_back(std::move(key));
  }
  std::vector<std::string> keys_;
  std::vector<Bytes> storage_;
  std::vector<AssetEntry> entries_;
  std::unique_ptr<AssetTable> table_;
};

std::string body_text(const AssetResponse& response) {
  return std::string(response.body.begin(), response.body.end());
}

std::string fallback_line(const std::string& requested) {
  return "Asset `" + requested + "` not found; fallback to " + requested + ".html\n";
}

TEST(AssetHandler, AnswersEachRequestWithTheRightAssetTypeAndDiagnostics) {
  const struct {
    const char* url;
    const std::string* body;
    const char* type;
    std::string diagnostics;
  } cases[] = {
      {"kelvra://localhost/", &kPage, "text/html", ""},
      {"kelvra://localhost", &kPage, "text/html", ""},
      {"kelvra://localhost/index.html", &kPage, "text/html", ""},
      {"kelvra://localhost/assets/index-abc.js?x=1#y", &kScript, "text/javascript", ""},
      {"kelvra://localhost/assets/index-abc.js#y?x=1", &kScript, "text/javascript", ""},
      {"kelvra://localhost/rain.aac/", &kRain, "audio/aac", ""},
      {"kelvra://localhost/justlogo.svg", &kLogo, "image/svg+xml", ""},
      // A router address: one fallback line, then the page.
      {"kelvra://localhost/data", &kPage, "text/html", fallback_line("data")},
      // The second and third lookups.
      {"kelvra://localhost/about", &kAbout, "text/html", fallback_line("about")},
      {"kelvra://localhost/docs", &kDocs, "text/html", fallback_line("docs")},
      // ".." is not resolved, so it cannot reach a file; the page answers.
      {"kelvra://localhost/assets/../rain.aac", &kPage, "text/html",
       fallback_line("assets/../rain.aac")},
      // The type follows the requested name, not the page that was served instead.
      {"kelvra://localhost/favicon.svg", &kPage, "image/svg+xml", fallback_line("favicon.svg")},
      // A stored entry that does not decompress is as good as absent.
      {"kelvra://localhost/broken.png", &kPage, "text/html", fallback_line("broken.png")},
      {"kelvra://localhost/r%61in.aac", &kRain, "audio/aac", ""},
      // Keys are case-sensitive.
      {"kelvra://localhost/RAIN.aac", &kPage, "text/html", fallback_line("RAIN.aac")},
  };
  const TableFixture fixture;
  for (const auto& c : cases) {
    std::ostringstream diagnostics;
    const AssetHandler handler(fixture.table(), "kelvra", diagnostics);
    const auto result = handler.handle(c.url);
    ASSERT_TRUE(result) << c.url << ": " << result.error();
    const AssetResponse& response = result.value();
    EXPECT_EQ(body_text(response), *c.body) << c.url;
    EXPECT_EQ(response.status, 200) << c.url;
    EXPECT_EQ(response.content_type, c.type) << c.url;
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Access-Control-Allow-Origin", "kelvra://localhost"}, {"Content-Type", c.type}};
    EXPECT_EQ(response.headers, headers) << c.url;
    EXPECT_EQ(diagnostics.str(), c.diagnostics) << c.url;
  }
}

// Over a table without index.html every request fails, and the error names the requested path:
// that makes each step of turning a URL into a requested path visible.
TEST(AssetHandler, TurnsUrlsIntoRequestedPaths) {
  const struct {
    const char* url;
    const char* requested;
  } cases[] = {
      {"kelvra://localhost/", "index.html"},
      {"kelvra://localhost/a/b/", "a/b"},
      {"kelvra://localhost/a//", "a/"},  // only one trailing "/" goes
      {"kelvra://localhost/a?b/c#d", "a"},
      {"kelvra://localhost/?q", "index.html"},
      {"https://kelvra.localhost/a", "index.html"},  // not the private origin: empty path
      {"other://localhost/a", "index.html"},
      {"kelvra://localhost/sn%6Fw%2Eaac", "snow.aac"},
      {"kelvra://localhost/%2F", "/"},              // an encoded "/" is not a trailing slash
      {"kelvra://localhost/100%zz%4", "100%zz%4"},  // bad escapes stay as they are
      {"kelvra://localhost/%", "%"},
      {"kelvra://localhost/%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
      // Not UTF-8: every maximal bad subsequence becomes one U+FFFD.
      {"kelvra://localhost/%FFa%C3",
       "\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"},
      {"kelvra://localhost/%E2%82x", "\xEF\xBF\xBDx"},
      {"kelvra://localhost/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"kelvra://localhost/%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      // The first character after the origin is dropped whole, even when it is not a "/".
      {"kelvra://localhost%C3%A9x", "x"},
  };
  const TableFixture fixture(/*with_index=*/false);
  std::ostringstream diagnostics;
  const AssetHandler handler(fixture.table(), "kelvra", diagnostics);
  for (const auto& c : cases) {
    const auto result = handler.handle(c.url);
    ASSERT_FALSE(result) << c.url;
    EXPECT_EQ(result.error(), std::string("asset not found: ") + c.requested) << c.url;
  }
}

TEST(AssetHandler, FailsOnlyWhenEvenThePageIsMissing) {
  const TableFixture fixture(/*with_index=*/false);
  std::ostringstream diagnostics;
  const AssetHandler handler(fixture.table(), "kelvra", diagnostics);

  const auto missing = handler.handle("kelvra://localhost/data");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "asset not found: data");
  EXPECT_EQ(diagnostics.str(), fallback_line("data"));

  const auto present = handler.handle("kelvra://localhost/rain.aac");
  ASSERT_TRUE(present);
  EXPECT_EQ(body_text(present.value()), kRain);
}

TEST(AssetHandler, OriginFollowsTheScheme) {
  const TableFixture fixture;
  std::ostringstream diagnostics;
  EXPECT_EQ(AssetHandler(fixture.table(), "kelvra", diagnostics).origin(), "kelvra://localhost");
  const AssetHandler other(fixture.table(), "demo", diagnostics);
  EXPECT_EQ(other.origin(), "demo://localhost");
  const auto result = other.handle("demo://localhost/rain.aac");
  ASSERT_TRUE(result);
  EXPECT_EQ(body_text(result.value()), kRain);
  EXPECT_EQ(result.value().headers.front().second, "demo://localhost");
}

TEST(AssetHandler, ConcurrentRequestsGetTheirOwnAnswersAndWholeLines) {
  const TableFixture fixture;
  std::ostringstream diagnostics;
  const AssetHandler handler(fixture.table(), "kelvra", diagnostics);
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const auto rain = handler.handle("kelvra://localhost/rain.aac");
        const auto page = handler.handle("kelvra://localhost/data");
        if (!rain || body_text(rain.value()) != kRain) ++failures[t];
        if (!page || body_text(page.value()) != kPage) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));

  std::string expected;
  for (int i = 0; i < kThreads * kRounds; ++i) expected += fallback_line("data");
  EXPECT_EQ(diagnostics.str(), expected);
}

}  // namespace
}  // namespace kelvra::assets
