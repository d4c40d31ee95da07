#include "app/desktop_presence.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kelvra::app {
namespace {

using channel::Json;

Json presence_message() {
  return {
      {"cmd", "showPresence"},  {"label", "24:13"},      {"tooltip", "Pomodoro — write the report"},
      {"canStartTimer", false}, {"canPauseTimer", true}, {"sounds", {"Rain", "Fire"}},
      {"soundsPlaying", true},  {"keepRunning", false}};
}

TEST(ShowPresence, PassesEveryFieldToTheDesktopAndAnswersNull) {
  std::vector<DesktopPresence> shown;
  const auto out =
      show_presence(presence_message(), [&](const DesktopPresence& p) { shown.push_back(p); });
  ASSERT_TRUE(out.ok) << out.value;
  EXPECT_TRUE(out.value.is_null());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(
      shown[0],
      (DesktopPresence{
          "24:13", "Pomodoro — write the report", false, true, {"Rain", "Fire"}, true, false, {}}));

  // The phase's progress, when the page gives it; null is unknown, as leaving it out is.
  for (const Json& given : {Json(0.25), Json(nullptr)}) {
    Json message = presence_message();
    message["progress"] = given;
    ASSERT_TRUE(show_presence(message, [&](const DesktopPresence& p) { shown.push_back(p); }).ok);
  }
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].progress, 0.25);
  EXPECT_EQ(shown[2].progress, std::nullopt);
}

TEST(ShowPresence, WithoutADesktopTheCallStillSucceeds) {
  EXPECT_TRUE(show_presence(presence_message(), PresenceSink{}).ok);
}

TEST(ShowPresence, BadArgumentsFailWithTheReasonAndShowNothing) {
  const std::string prefix = "invalid args `";
  struct Case {
    const char* key;
    Json value;  // discarded: the key is left out
    std::string error;
  };
  const Case cases[] = {
      {"label", Json(Json::value_t::discarded),
       "label` for command `showPresence`: missing required key label"},
      {"label", std::string(17, '1'),
       "label` for command `showPresence`: longer than 16 characters"},
      {"tooltip", "\xff", "tooltip` for command `showPresence`: not valid UTF-8"},
      {"canPauseTimer", "yes",
       "canPauseTimer` for command `showPresence`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"keepRunning", Json(Json::value_t::discarded),
       "keepRunning` for command `showPresence`: missing required key keepRunning"},
      {"sounds", "Rain",
       "sounds` for command `showPresence`: invalid type: string \"Rain\", expected a sequence"},
      {"sounds", Json::array({"Rain", 3}),
       "sounds` for command `showPresence`: invalid type: integer `3`, expected a string"},
      {"sounds", Json::array({std::string(41, 's')}),
       "sounds` for command `showPresence`: longer than 40 characters"},
      {"sounds", Json(std::vector<std::string>(9, "Rain")),
       "sounds` for command `showPresence`: more than 8 sounds"},
      {"progress", 1.5, "progress` for command `showPresence`: not a number from 0 to 1"},
      {"progress", -0.1, "progress` for command `showPresence`: not a number from 0 to 1"},
      {"progress", "0.5", "progress` for command `showPresence`: not a number from 0 to 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Json message = presence_message();
    if (c.value.is_discarded())
      message.erase(c.key);
    else
      message[c.key] = c.value;
    bool shown = false;
    const auto out = show_presence(message, [&](const DesktopPresence&) { shown = true; });
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.value, prefix + c.error);
    EXPECT_FALSE(shown);
  }
}

TEST(ShowPresence, ProgressIsOptionalAndPassedOn) {
  for (const Json& value : {Json(0.25), Json(0), Json(1), Json(nullptr)}) {
    SCOPED_TRACE(value.dump());
    Json message = presence_message();
    message["progress"] = value;
    std::optional<double> progress = -1.0;
    ASSERT_TRUE(
        show_presence(message, [&](const DesktopPresence& p) { progress = p.progress; }).ok);
    EXPECT_EQ(progress,
              value.is_null() ? std::nullopt : std::optional<double>(value.get<double>()));
  }
}

TEST(ProgressIcon, StepsRoundDownAndNoPhaseMeansNoRing) {
  EXPECT_EQ(progress_step(std::nullopt), -1);
  EXPECT_EQ(progress_step(0.0), 0);
  EXPECT_EQ(progress_step(1.0 / kProgressSteps - 1e-9), 0);
  EXPECT_EQ(progress_step(0.5), kProgressSteps / 2);
  EXPECT_EQ(progress_step(0.9999), kProgressSteps - 1);
  EXPECT_EQ(progress_step(1.0), kProgressSteps);
}

TEST(ProgressIcon, ANewStepWaitsOutTheMinuteWhileTheRingComingOrGoingDoesNot) {
  using namespace std::chrono_literals;
  struct Case {
    int drawn, wanted;
    std::chrono::milliseconds since;
    std::optional<std::chrono::milliseconds> wait;
  };
  const Case cases[] = {
      {5, 5, 0ms, std::nullopt},
      {5, 5, 10min, std::nullopt},
      {-1, -1, 0ms, std::nullopt},
      {-1, 0, 1s, 0ms},
      {7, -1, 1s, 0ms},
      {5, 6, 20s, 40s},
      {5, 6, 60s, 0ms},
      {5, 6, 5min, 0ms},
      {6, 5, 0ms, 60s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.drawn << " -> " << c.wanted << " after " << c.since.count());
    EXPECT_EQ(icon_redraw_wait(c.drawn, c.wanted, c.since), c.wait);
  }
}

TEST(MixTitle, NamesTheSoundsInOrderOrTheProduct) {
  EXPECT_EQ(mix_title({"Rain", "Fire"}, "Kelvra"), "Rain, Fire");
  EXPECT_EQ(mix_title({"Brown noise"}, "Kelvra"), "Brown noise");
  EXPECT_EQ(mix_title({}, "Kelvra"), "Kelvra");
}

}  // namespace
}  // namespace kelvra::app
