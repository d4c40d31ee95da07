/*
 * Checks two decisions about a URI, both made against the host's real configuration: whether it
 * belongs to the application's own origin, and whether it may be handed to an external program.
 */
#include "app/origin.hpp"

#include <gtest/gtest.h>

namespace kelvra::app {
namespace {

TEST(Origin, OnlyTheSchemesOwnHostIsPrivate) {
  const HostConfig config = make_host_config();
  struct Case {
    const char* uri;
    bool own;
  };
  // Scheme and host match in any case, and path, query and fragment are ignored. A port, a user
  // name or a longer host name makes the origin a different one.
  const Case cases[] = {
      {"kelvra://localhost/", true},
      {"kelvra://localhost", true},
      {"kelvra://localhost/data?x=1#top", true},
      {"KELVRA://LOCALHOST/", true},
      {"kelvra://localhost.evil.example/", false},
      {"kelvra://evil.example/localhost", false},
      {"kelvra://localhost:8080/", false},
      {"kelvra://user@localhost/", false},
      {"kelvra:localhost/", false},
      {"http://localhost/", false},
      {"https://kelvra.localhost/", false},
      {"about:blank", false},
      {"data:text/html,<p>kelvra://localhost/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_private_origin(c.uri, config), c.own) << c.uri;
}

TEST(Origin, OnlyHttpAndHttpsOpenExternally) {
  const HostConfig config = make_host_config();
  struct Case {
    const char* uri;
    bool open;
  };
  const Case cases[] = {
      {"https://example.com/", true},  {"http://example.com", true},
      {"file:///etc/passwd", false},   {"javascript:alert(1)", false},
      {" https://example.com", false}, {"mailto:a@example.com", false},
      {"HTTPS://example.com", false},  {"xhttps://example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(may_open_externally(c.uri, config), c.open) << c.uri;
}

}  // namespace
}  // namespace kelvra::app
