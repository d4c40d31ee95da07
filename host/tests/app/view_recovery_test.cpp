#include "app/view_recovery.hpp"

#include <gtest/gtest.h>

namespace kelvra::app {
namespace {

TEST(RecoveredAddress, AddsTheMarkToTheQueryBeforeAnyFragment) {
  struct Case {
    const char* address;
    const char* marked;
  };
  const Case cases[] = {
      {"kelvra://localhost/", "kelvra://localhost/?recovered=1"},
      {"https://kelvra.localhost/data?x=1", "https://kelvra.localhost/data?x=1&recovered=1"},
      {"kelvra://localhost/#top", "kelvra://localhost/?recovered=1#top"},
      {"kelvra://localhost/?a#b?c", "kelvra://localhost/?a&recovered=1#b?c"},
  };
  for (const Case& c : cases) EXPECT_EQ(recovered_address(c.address), c.marked) << c.address;
}

TEST(RecoveryLimit, AllowsAFewReloadsInAStretchAndMoreOnceItHasPassed) {
  using namespace std::chrono_literals;
  RecoveryLimit limit;
  const auto start = RecoveryLimit::Clock::time_point{} + 1h;
  EXPECT_TRUE(limit.allow(start));
  EXPECT_TRUE(limit.allow(start + 10s));
  EXPECT_TRUE(limit.allow(start + 20s));
  EXPECT_FALSE(limit.allow(start + 30s));
  EXPECT_FALSE(limit.allow(start + 59s));
  // The first reload has left the stretch; the refused ones were never counted.
  EXPECT_TRUE(limit.allow(start + 60s));
  EXPECT_FALSE(limit.allow(start + 61s));
  EXPECT_TRUE(limit.allow(start + 70s));
}

}  // namespace
}  // namespace kelvra::app
