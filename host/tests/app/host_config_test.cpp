#include "app/host_config.hpp"

#include <gtest/gtest.h>

#include "app/version.hpp"

namespace kelvra::app {
namespace {

TEST(SemanticVersion, ParsesOnlyPlainMajorMinorPatch) {
  struct Case {
    const char* text;
    std::optional<SemanticVersion> parsed;
  };
  const Case cases[] = {
      {"0.0.1", SemanticVersion{0, 0, 1}},
      {"12.3.40", SemanticVersion{12, 3, 40}},
      {"0.0", std::nullopt},
      {"0.0.1.0", std::nullopt},
      {"01.0.1", std::nullopt},
      {"0.0.-1", std::nullopt},
      {"a.b.c", std::nullopt},
      {"0.0.1 ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parse_semantic_version(c.text);
    ASSERT_EQ(got.has_value(), c.parsed.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->to_string(), c.parsed->to_string()) << c.text;
    }
  }
}

// The version is declared once, in the build; a form the host cannot parse would stop it at start.
TEST(HostConfig, CarriesTheProjectsVersion) {
  EXPECT_EQ(make_host_config().version.to_string(), kVersion);
}

}  // namespace
}  // namespace kelvra::app
