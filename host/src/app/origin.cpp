/*
 * Answers two questions about an address: its parsed parts decide whether it is the page's own
 * origin, and the configured pattern, run on the raw text, decides whether the system may open it.
 */
#include "app/origin.hpp"

#include <algorithm>
#include <regex>
#include <string>

#include "app/uri.hpp"

namespace kelvra::app {
namespace {

// Folds only A to Z, whatever the locale; texts of different length are unequal.
bool ascii_iequals(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

// Whole parts are compared, so a host that merely begins with the configured one does not match.
bool is_private_origin(std::string_view uri, const HostConfig& config) {
  const auto parsed = parse_uri_authority(uri);
  return parsed && !parsed->host.empty() && ascii_iequals(parsed->scheme, config.scheme) &&
         ascii_iequals(parsed->host, config.scheme_host) && !parsed->has_port &&
         !parsed->has_userinfo;
}

bool may_open_externally(std::string_view uri, const HostConfig& config) {
  // The search is case-sensitive and accepts a match at any position unless the pattern itself
  // anchors it.
  const std::regex scope(config.open_url_scope);
  return std::regex_search(uri.begin(), uri.end(), scope);
}

}  // namespace kelvra::app
