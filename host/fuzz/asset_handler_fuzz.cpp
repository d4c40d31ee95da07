// An arbitrary address, as is and behind the private origin, against a small table that has an
// index.html: every request is answered, always with one of the table's intact files, and an
// address that climbs with ".." or lies outside the origin gets the page itself.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/asset_handler.hpp"
#include "assets/asset_key.hpp"
#include "assets/asset_table.hpp"
#include "assets/brotli.hpp"
#include "check.hpp"

namespace {

using kelvra::fuzz::check;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Fixture {
  std::vector<std::string> keys;
  std::vector<Bytes> stored;
  std::vector<Bytes> contents;  // decompressed, for the intact entries
  std::vector<kelvra::assets::AssetEntry> entries;
  std::unique_ptr<kelvra::assets::AssetTable> table;
  Bytes page;

  Fixture() {
    add("/index.html", "<!DOCTYPE html>\n<html><body><div id=\"root\"></div></body></html>\n");
    add("/assets/index-abc.js", "export default 1;\n");
    add("/rain.aac", std::string("\xFF\xF1\x4C\x80\x2E\x7F\xFC", 7) + "frames");
    add("/justlogo.svg", "<?xml version=\"1.0\"?><svg/>");
    add("/about.html", "<html>about</html>");
    add("/docs/index.html", "<html>docs</html>");
    add("/caf\xC3\xA9.txt", "accent");
    keys.push_back("/broken.png");
    stored.push_back({0x1B, 0xFF, 0x00, 0x12, 0x34});  // not a Brotli stream: counts as absent
    for (std::size_t i = 0; i < keys.size(); ++i) entries.push_back({keys[i], stored[i]});
    table = std::make_unique<kelvra::assets::AssetTable>(entries);
    page = contents.front();
  }

  void add(std::string key, const std::string& content) {
    keys.push_back(std::move(key));
    stored.push_back(kelvra::assets::brotli_compress(bytes_of(content)).value());
    contents.push_back(bytes_of(content));
  }
};

const Fixture& fixture() {
  static const Fixture* instance = new Fixture();
  return *instance;
}

// A ".." component before any query or fragment (percent-encoded dots are not looked for here).
bool climbs(const std::string& url) {
  const std::string key = kelvra::assets::asset_key(url.substr(0, url.find_first_of("?#")));
  return key == "/.." || key.starts_with("/../") || key.find("/../") != std::string::npos ||
         key.ends_with("/..");
}

void serve(const std::string& url, bool private_origin) {
  const Fixture& f = fixture();
  std::ostringstream diagnostics;
  const kelvra::assets::AssetHandler handler(*f.table, "kelvra", diagnostics);
  const auto response = handler.handle(url);
  check(response.ok(), "index.html is in the table, so every request is answered");
  const auto& r = response.value();
  check(r.status == 200, "status 200");
  check(!r.content_type.empty(), "a content type");
  bool origin_header = false;
  bool type_header = false;
  for (const auto& [name, value] : r.headers) {
    origin_header |= name == "Access-Control-Allow-Origin" && value == "kelvra://localhost";
    type_header |= name == "Content-Type" && value == r.content_type;
  }
  check(origin_header && type_header, "both headers");

  bool known = false;
  for (const Bytes& content : f.contents) known |= r.body == content;
  check(known, "the body is one of the table's intact files");
  if (!private_origin || climbs(url))
    check(r.body == f.page, "foreign or climbing addresses get the page");

  // At most one report, exactly "Asset `X` not found; fallback to X.html" (X, the requested path,
  // may hold any character, a line break included, so the form is checked by length).
  const std::string report = diagnostics.str();
  if (!report.empty()) {
    const std::string head = "Asset `";
    const std::string middle = "` not found; fallback to ";
    const std::string tail = ".html\n";
    const std::size_t fixed = head.size() + middle.size() + tail.size();
    check(report.size() >= fixed && (report.size() - fixed) % 2 == 0, "one fallback report, whole");
    const std::string requested = report.substr(head.size(), (report.size() - fixed) / 2);
    check(report == head + requested + middle + requested + tail, "one fallback report, whole");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string tail(reinterpret_cast<const char*>(data), size);
  const bool has_prefix = tail.starts_with("kelvra://localhost");
  serve(tail, has_prefix);
  if (!has_prefix) serve("kelvra://localhost" + tail, true);
  return 0;
}
