#include "platform/win32/web_origin.hpp"

#include <gtest/gtest.h>

namespace kelvra::platform {
namespace {

TEST(WebOrigin, IsTheHttpsFormOfThePrivateOrigin) {
  const app::HostConfig config;
  EXPECT_EQ(web_origin(config), "https://kelvra.localhost");
}

TEST(WebOrigin, TurnsOnlyItsOwnAddressesBackIntoThePrivateScheme) {
  const app::HostConfig config;
  struct Case {
    const char* uri;
    const char* address;  // null: not the private origin
  };
  const Case cases[] = {
      {"https://kelvra.localhost/", "kelvra://localhost/"},
      {"https://kelvra.localhost", "kelvra://localhost"},
      {"https://kelvra.localhost/assets/a.js?x=1#y", "kelvra://localhost/assets/a.js?x=1#y"},
      {"https://KELVRA.localhost/data", "kelvra://localhost/data"},
      {"https://kelvra.localhost?q", "kelvra://localhost?q"},
      {"https://kelvra.localhost:8443/", nullptr},
      {"https://user@kelvra.localhost/", nullptr},
      {"http://kelvra.localhost/", nullptr},
      {"https://kelvra.localhost.example.com/", nullptr},
      {"https://evil.example/?https://kelvra.localhost/", nullptr},
      {"kelvra://localhost/", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = private_scheme_address(c.uri, config);
    if (c.address) {
      ASSERT_TRUE(got) << c.uri;
      EXPECT_EQ(*got, c.address) << c.uri;
    } else {
      EXPECT_FALSE(got) << c.uri << " gave " << got.value_or("");
    }
    EXPECT_EQ(is_web_origin(c.uri, config), c.address != nullptr) << c.uri;
  }
}

}  // namespace
}  // namespace kelvra::platform
