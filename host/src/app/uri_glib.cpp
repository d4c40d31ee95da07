/*
 * Lets GLib split the address and copies the parts out before the parsed object is released; text
 * that GLib rejects gives nullopt.
 */
#include <glib.h>

#include <memory>
#include <string>

#include "app/uri.hpp"

namespace kelvra::app {

std::optional<UriAuthority> parse_uri_authority(std::string_view uri) {
  // g_uri_parse needs a terminated string, which a string_view does not promise.
  const std::string text(uri);
  const std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(
      g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr), &g_uri_unref);
  if (!parsed) return std::nullopt;
  const char* scheme = g_uri_get_scheme(parsed.get());
  const char* host = g_uri_get_host(parsed.get());
  // A null part must not reach std::string, so it becomes an empty one.
  return UriAuthority{.scheme = scheme ? scheme : "",
                      .host = host ? host : "",
                      .has_port = g_uri_get_port(parsed.get()) != -1,
                      .has_userinfo = g_uri_get_userinfo(parsed.get()) != nullptr};
}

}  // namespace kelvra::app
