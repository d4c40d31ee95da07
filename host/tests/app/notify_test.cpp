/*
 * Runs notify both directly and through host_command, with a recording callback in place of the
 * desktop. Valid text reaches the callback unchanged and the answer is JSON null; a bad argument
 * gives an error text and the callback must not run. The failing cases each use a new Recorder, so
 * an empty list speaks for that case alone.
 */
#include "app/notify.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/host_commands.hpp"

namespace kelvra::app {
namespace {

using channel::Json;

// The callback holds a pointer to this object, so a Recorder has to stay in place and outlive each
// notifier it hands out.
struct Recorder {
  std::vector<Notification> sent;
  Notifier notifier() {
    return [this](const Notification& n) { sent.push_back(n); };
  }
};

TEST(Notify, PassesTitleAndBodyToTheDesktopAndAnswersNull) {
  Recorder desktop;
  const std::string title(kMaxNotificationTitle, 'x');
  // 300 characters of three bytes each: the limit counts characters, not bytes.
  std::string body;
  // With 300 characters the body is 900 bytes long, so a limit that counted bytes would refuse it.
  for (std::size_t i = 0; i < kMaxNotificationBody; ++i) body += "\u2014";
  const auto out = host_command("notify", {{"cmd", "notify"}, {"title", title}, {"body", body}},
                                desktop.notifier());
  ASSERT_TRUE(out.ok) << out.value;
  EXPECT_TRUE(out.value.is_null());
  ASSERT_EQ(desktop.sent.size(), 1u);
  EXPECT_EQ(desktop.sent[0].title, title);
  EXPECT_EQ(desktop.sent[0].body, body);
}

TEST(Notify, WithoutADesktopTheCallStillSucceeds) {
  // The empty body is valid as well: only a missing key, a wrong type, bad UTF-8 or too much text
  // is an error.
  const auto out = notify({{"title", "Break over"}, {"body", ""}}, Notifier{});
  EXPECT_TRUE(out.ok);
}

TEST(Notify, BadArgumentsFailWithTheReasonAndSendNothing) {
  struct Case {
    Json message;
    std::string error;
  };
  // One character over each limit, 101 and 301. Together with the full-length texts accepted
  // above, this fixes both limits as inclusive.
  const std::string long_title(kMaxNotificationTitle + 1, 't');
  const std::string long_body(kMaxNotificationBody + 1, 'b');
  const Case cases[] = {
      {{{"body", "b"}}, "invalid args `title` for command `notify`: missing required key title"},
      {{{"title", "t"}}, "invalid args `body` for command `notify`: missing required key body"},
      {{{"title", 5}, {"body", "b"}},
       "invalid args `title` for command `notify`: invalid type: integer `5`, expected a string"},
      {{{"title", "t"}, {"body", nullptr}},
       "invalid args `body` for command `notify`: invalid type: null, expected a string"},
      {{{"title", "t"}, {"body", Json::array()}},
       "invalid args `body` for command `notify`: invalid type: sequence, expected a string"},
      {{{"title", long_title}, {"body", "b"}},
       "invalid args `title` for command `notify`: longer than 100 characters"},
      {{{"title", "t"}, {"body", long_body}},
       "invalid args `body` for command `notify`: longer than 300 characters"},
      {Json::array({"t", "b"}),
       "invalid args `title` for command `notify`: missing required key title"},
  };
  // The array in the last case has no keys at all and is answered like an object without a title.
  // As both arguments are absent there, it also shows that the title is checked before the body.
  for (const auto& c : cases) {
    Recorder desktop;
    const auto out = host_command("notify", c.message, desktop.notifier());
    EXPECT_FALSE(out.ok) << c.message;
    EXPECT_EQ(out.value, c.error);
    EXPECT_TRUE(desktop.sent.empty()) << c.message;
  }
}

TEST(Notify, TextThatIsNotUtf8IsRefused) {
  const std::string broken[] = {
      "\xff",              // never a UTF-8 byte
      "ab\xc3",            // cut off mid-character
      "\xc0\xaf",          // overlong '/'
      "\xed\xa0\x80",      // a UTF-16 surrogate
      "\xf4\x90\x80\x80",  // past U+10FFFF
      "\xe2\x80x",         // continuation byte missing
  };
  for (const std::string& text : broken) {
    Recorder desktop;
    // The title is valid, so the error can only come from the body.
    const auto out = notify({{"title", "t"}, {"body", text}}, desktop.notifier());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.value, "invalid args `body` for command `notify`: not valid UTF-8");
    EXPECT_TRUE(desktop.sent.empty());
  }
  // Every width of character is accepted.
  EXPECT_TRUE(notify({{"title", "a\u00e9\u2014\U0001F345"}, {"body", ""}}, Notifier{}).ok);
}

}  // namespace
}  // namespace kelvra::app
