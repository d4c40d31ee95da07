#include "app/away.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvra::app {
namespace {

using channel::Json;
using News = std::vector<std::pair<std::string, std::int64_t>>;

struct Watched {
  News told;
  AwayState state{[this](std::string_view name, std::int64_t at) { told.emplace_back(name, at); }};
  explicit Watched(int idle_seconds) { state.watch(idle_seconds); }
};

TEST(AwayState, SaysAwayOnceAtTheEarliestReasonAndBackOnceTheLastHasEnded) {
  Watched w(300);
  w.state.idle_for(299'999, 1'000'000);
  EXPECT_EQ(w.told, News{});
  // Five minutes without input: away as of the last input.
  w.state.idle_for(300'000, 1'000'000);
  w.state.locked(true, 1'010'000);
  w.state.asleep(true, 1'020'000);
  EXPECT_EQ(w.told, (News{{"away", 700'000}}));
  w.state.asleep(false, 2'000'000);
  w.state.idle_for(0, 2'000'500);
  EXPECT_EQ(w.told.size(), 1u) << "still locked";
  w.state.locked(false, 2'001'000);
  EXPECT_EQ(w.told, (News{{"away", 700'000}, {"back", 2'001'000}}));
}

TEST(AwayState, ALockAloneIsAwayFromItsMomentAndRepeatedReportsSayNothingNew) {
  Watched w(60);
  w.state.locked(true, 5'000);
  w.state.locked(true, 9'000);
  w.state.locked(false, 20'000);
  w.state.locked(false, 21'000);
  w.state.asleep(true, 30'000);
  w.state.asleep(false, 40'000);
  EXPECT_EQ(w.told, (News{{"away", 5'000}, {"back", 20'000}, {"away", 30'000}, {"back", 40'000}}));
}

TEST(AwayState, TellsNothingUnwatchedAndForgetsEveryReasonWhenWatchingStops) {
  Watched w(0);
  w.state.locked(true, 1'000);
  w.state.idle_for(10'000'000, 2'000);
  EXPECT_EQ(w.told, News{});
  EXPECT_FALSE(w.state.away());

  w.state.watch(60);
  w.state.locked(true, 3'000);
  w.state.watch(0);
  w.state.watch(60);
  // The lock from before was forgotten: an unlock now is no return.
  w.state.locked(false, 4'000);
  EXPECT_EQ(w.told, (News{{"away", 3'000}}));
}

TEST(WatchAway, TakesWholeSecondsFromNoneToHalfAnHour) {
  int watched = -1;
  const auto watch = [&](int s) { watched = s; };
  for (const int seconds : {0, 60, 1800}) {
    const auto out = watch_away({{"cmd", "watchAway"}, {"idleSeconds", seconds}}, watch);
    ASSERT_TRUE(out.ok) << out.value;
    EXPECT_TRUE(out.value.is_null());
    EXPECT_EQ(watched, seconds);
  }
  watched = -1;
  for (const Json& bad : {Json(-1), Json(1801), Json(2.5), Json("60"), Json(nullptr)}) {
    const auto out = watch_away({{"cmd", "watchAway"}, {"idleSeconds", bad}}, watch);
    EXPECT_FALSE(out.ok) << bad;
    EXPECT_NE(
        out.value.get<std::string>().find("invalid args `idleSeconds` for command `watchAway`"),
        std::string::npos)
        << out.value;
  }
  EXPECT_FALSE(watch_away({{"cmd", "watchAway"}}, watch).ok);
  EXPECT_EQ(watched, -1);
}

TEST(AwaySourcesAnswer, IsAvailableWithAnySourceAndSaysWhyNotWithNone) {
  EXPECT_EQ(away_sources_answer({.lock = false, .sleep = false, .idle = true}).value,
            (Json{{"available", true}, {"reason", ""}}));
  const auto none = away_sources_answer({});
  EXPECT_EQ(none.value["available"], false);
  EXPECT_EQ(none.value["reason"], "this desktop tells of no screen lock, suspend or idle time");
}

}  // namespace
}  // namespace kelvra::app
