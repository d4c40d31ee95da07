#include "app/origin.hpp"

#include <glib.h>

#include <regex>
#include <string>

namespace kelvra::app {

bool is_private_origin(std::string_view uri, const HostConfig& config) {
  const std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  const bool ok = scheme && host && g_ascii_strcasecmp(scheme, config.scheme.c_str()) == 0 &&
                  g_ascii_strcasecmp(host, config.scheme_host.c_str()) == 0 &&
                  g_uri_get_port(parsed) == -1 && g_uri_get_userinfo(parsed) == nullptr;
  g_uri_unref(parsed);
  return ok;
}

bool may_open_externally(std::string_view uri, const HostConfig& config) {
  const std::regex scope(config.open_url_scope);
  return std::regex_search(uri.begin(), uri.end(), scope);
}

}  // namespace kelvra::app
