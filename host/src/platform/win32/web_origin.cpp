#include "platform/win32/web_origin.hpp"

#include "app/origin.hpp"

namespace kelvra::platform {
namespace {

// The origin check of app::is_private_origin, on the https form of the address.
app::HostConfig web_form(const app::HostConfig& config) {
  app::HostConfig web;
  web.scheme = "https";
  web.scheme_host = config.scheme + "." + config.scheme_host;
  return web;
}

}  // namespace

std::string web_origin(const app::HostConfig& config) { return web_form(config).origin(); }

bool is_web_origin(std::string_view uri, const app::HostConfig& config) {
  return app::is_private_origin(uri, web_form(config));
}

std::optional<std::string> private_scheme_address(std::string_view uri,
                                                  const app::HostConfig& config) {
  if (!is_web_origin(uri, config)) return std::nullopt;
  // is_web_origin saw "https://<host>" with nothing between: the rest is path, query, fragment.
  const std::size_t authority_end = uri.find_first_of("/?#", std::string_view("https://").size());
  const std::string_view rest =
      authority_end == std::string_view::npos ? std::string_view() : uri.substr(authority_end);
  return config.origin() + std::string(rest);
}

}  // namespace kelvra::platform
