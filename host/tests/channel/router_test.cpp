/*
 * Feeds raw message text to Router::route and checks which id is answered, with what, and how
 * often. Each test registers a small plug-in under the name "sql", routes one or more messages,
 * and reads the answers and console errors that a Recorder collected through its sinks. Successes
 * go to the message's "callback" id and failures to its "error" id, while text that names no
 * usable ids ends as a console error. Later tests cover plug-ins that throw, answer twice, stay
 * silent or answer from another thread, messages nested too deeply, and commands that reply after
 * route has returned.
 */
#include "channel/router.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "channel/command_message.hpp"

namespace kelvra::channel {
namespace {

struct Answer {
  std::uint32_t id;
  Json value;
  std::string text;
};

struct Recorder {
  std::vector<Answer> answers;
  std::vector<std::string> console_errors;

  // The sinks point back at this recorder, so it must outlive every reply that may still arrive.
  // Nothing is locked; a test that answers from a thread has to join it before reading.
  Sinks sinks() {
    return {[this](std::uint32_t id, std::string json) {
              // Parse first, because the next line moves the text away. The parse also throws if
              // the router ever hands over something that is not JSON.
              Json value = Json::parse(json);
              answers.push_back({id, std::move(value), std::move(json)});
            },
            [this](std::string text) { console_errors.push_back(std::move(text)); }};
  }
};

// Answers with the command word and the `db` argument it was given, so a test sees both.
class EchoPlugin : public Plugin {
 public:
  void handle(const std::string& command, const Json& message, Reply reply) override {
    reply(Outcome::success({{"word", command}, {"db", message.value("db", "")}}));
  }
  void shutdown() override { ++shutdowns; }
  int shutdowns = 0;
};

// Whatever plug-in is given is registered as "sql", which is why the messages below are addressed
// to plugin:sql. The handler's failure repeats the command it received, so a test can see that the
// name arrived whole.
Router make_router(std::shared_ptr<Plugin> sql = std::make_shared<EchoPlugin>()) {
  Router router;
  router.add_plugin("sql", std::move(sql));
  router.set_command_handler([](const std::string& cmd, const Json& message) {
    if (cmd == "greet") return Outcome::success("hi " + message.value("name", ""));
    return Outcome::failure("command " + cmd + " not found");
  });
  return router;
}

struct RouteCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in the table.
  const char* label;
  const char* text;
  std::optional<std::uint32_t> id;  // empty: a console error and no answer
  Json value;
};

class RouteTable : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteTable, AnswersOnceOrReportsOnTheConsole) {
  const RouteCase& c = GetParam();
  Router router = make_router();
  Recorder rec;
  router.route(c.text, rec.sinks());
  // A message without usable ids has nobody to answer, so the console text is its only trace; its
  // wording is left open here.
  if (!c.id) {
    EXPECT_TRUE(rec.answers.empty());
    ASSERT_EQ(rec.console_errors.size(), 1u);
    EXPECT_FALSE(rec.console_errors[0].empty());
    return;
  }
  EXPECT_TRUE(rec.console_errors.empty());
  ASSERT_EQ(rec.answers.size(), 1u);
  EXPECT_EQ(rec.answers[0].id, *c.id);
  EXPECT_EQ(rec.answers[0].value, c.value);
}

Json echo(const char* word, const char* db = "") { return {{"word", word}, {"db", db}}; }

// Expected id 1 means success and 2 means failure, except in largest_id. 4294967295 is the largest
// id that fits 32 bits; one more is refused. Every "plugin:" is removed before the split at "|",
// so plugin:plugin:sql|plugin:select becomes sql|select, and pieces after the second are dropped.
// Without a "|" the plug-in gets an empty command word. A message carrying __kelvraModule goes to
// the command handler with its full name, even though the sql plug-in exists.
INSTANTIATE_TEST_SUITE_P(
    Messages, RouteTable,
    testing::Values(
        RouteCase{"not_json", "{cmd:", {}, nullptr}, RouteCase{"array", "[1,2]", {}, nullptr},
        RouteCase{"string", "\"greet\"", {}, nullptr},
        RouteCase{"no_cmd", R"({"callback":1,"error":2})", {}, nullptr},
        RouteCase{"cmd_not_text", R"({"cmd":7,"callback":1,"error":2})", {}, nullptr},
        RouteCase{"no_error_id", R"({"cmd":"greet","callback":1})", {}, nullptr},
        RouteCase{"negative_id", R"({"cmd":"greet","callback":-1,"error":2})", {}, nullptr},
        RouteCase{
            "id_over_32_bits", R"({"cmd":"greet","callback":4294967296,"error":2})", {}, nullptr},
        RouteCase{"fractional_id", R"({"cmd":"greet","callback":1.5,"error":2})", {}, nullptr},
        RouteCase{"id_as_text", R"({"cmd":"greet","callback":"1","error":2})", {}, nullptr},
        RouteCase{"greet", R"({"cmd":"greet","callback":1,"error":2,"name":"Ada"})", 1u, "hi Ada"},
        RouteCase{"largest_id", R"({"cmd":"greet","callback":4294967295,"error":0})", 4294967295u,
                  "hi "},
        RouteCase{"unknown_command", R"({"cmd":"nope","callback":1,"error":2})", 2u,
                  "command nope not found"},
        RouteCase{"plugin_command",
                  R"({"cmd":"plugin:sql|load","callback":1,"error":2,"db":"sqlite:test.db"})", 1u,
                  echo("load", "sqlite:test.db")},
        RouteCase{"prefix_removed_everywhere",
                  R"({"cmd":"plugin:plugin:sql|plugin:select","callback":1,"error":2})", 1u,
                  echo("select")},
        RouteCase{"no_command_word", R"({"cmd":"plugin:sql","callback":1,"error":2})", 1u,
                  echo("")},
        RouteCase{"only_second_piece", R"({"cmd":"plugin:sql|load|drop","callback":1,"error":2})",
                  1u, echo("load")},
        RouteCase{"unknown_plugin", R"({"cmd":"plugin:fs|read","callback":1,"error":2})", 2u,
                  "plugin fs not found"},
        RouteCase{"empty_plugin_name", R"({"cmd":"plugin:|load","callback":1,"error":2})", 2u,
                  "plugin  not found"},
        RouteCase{"prefix_not_at_start", R"({"cmd":"xplugin:sql|load","callback":1,"error":2})", 2u,
                  "command xplugin:sql|load not found"},
        RouteCase{"reserved_module_field",
                  R"({"cmd":"plugin:sql|load","callback":1,"error":2,"__kelvraModule":"Fs"})", 2u,
                  "command plugin:sql|load not found"}),
    [](const testing::TestParamInfo<RouteCase>& info) { return info.param.label; });

// Plug-ins that misbehave must still produce exactly one answer.
class FaultyPlugin : public Plugin {
 public:
  // The expected results are: the exception's text as a failure, the first of two answers, a
  // failure supplied by the router, and the worker's own failure.
  enum class Mode { kThrows, kAnswersTwiceThenThrows, kDropsReply, kAnswersFromThread };
  explicit FaultyPlugin(Mode m) : mode(m) {}
  void handle(const std::string&, const Json&, Reply reply) override {
    switch (mode) {
      case Mode::kThrows:
        throw std::runtime_error("boom");
      case Mode::kAnswersTwiceThenThrows:
        reply(Outcome::success(1));
        reply(Outcome::success(2));
        // The command is already answered by now, so this exception must not add a failure to it.
        throw std::runtime_error("late boom");
      case Mode::kDropsReply:
        // The reply is destroyed without having been called, and the caller must still hear that
        // the command ended.
        return;
      case Mode::kAnswersFromThread:
        // The lambda keeps its own copy of the reply, as the parameter is gone once handle
        // returns. The router therefore cannot take that return as the end of the command.
        worker = std::thread([reply] { reply(Outcome::failure("from worker")); });
        return;
    }
  }
  Mode mode;
  std::thread worker;
};

TEST(Router, MisbehavingPluginsStillAnswerExactlyOnce) {
  struct Case {
    FaultyPlugin::Mode mode;
    std::uint32_t id;
    Json value;
  };
  const Case cases[] = {
      {FaultyPlugin::Mode::kThrows, 2, "boom"},
      {FaultyPlugin::Mode::kAnswersTwiceThenThrows, 1, 1},
      {FaultyPlugin::Mode::kDropsReply, 2, "command ended without an answer"},
      {FaultyPlugin::Mode::kAnswersFromThread, 2, "from worker"},
  };
  for (const auto& c : cases) {
    auto plugin = std::make_shared<FaultyPlugin>(c.mode);
    Router router = make_router(plugin);
    Recorder rec;
    router.route(R"({"cmd":"plugin:sql|execute","callback":1,"error":2})", rec.sinks());
    // Joining makes the worker's answer visible to the checks below, and a thread still joinable
    // when the plug-in is destroyed would terminate the program.
    if (plugin->worker.joinable()) plugin->worker.join();
    ASSERT_EQ(rec.answers.size(), 1u) << static_cast<int>(c.mode);
    EXPECT_EQ(rec.answers[0].id, c.id);
    EXPECT_EQ(rec.answers[0].value, c.value);
  }
}

// A plug-in that wrote its answer's text itself has it passed on untouched; a value is written
// compactly, with invalid UTF-8 replaced so the text can always reach the page.
TEST(Router, AnswersReachTheSinkAsJsonText) {
  // Replies with a prepared outcome whatever the command, so each row below controls exactly what
  // the router has to write out.
  struct Fixed : Plugin {
    explicit Fixed(Outcome o) : outcome(std::move(o)) {}
    void handle(const std::string&, const Json&, Reply reply) override { reply(outcome); }
    Outcome outcome;
  };
  struct Case {
    Outcome outcome;
    std::uint32_t id;
    std::string text;
  };
  // The first row keeps its spaces and has b before a, both of which parsing and writing again
  // would lose. In the second, \xFF and the unfinished \xC3 each become one U+FFFD, the bytes EF
  // BF BD. In the third, the space after \xC3 survives, so only the broken byte is replaced.
  const Case cases[] = {
      {Outcome::success(JsonText("[ {\"b\":1, \"a\":2} ]")), 1, "[ {\"b\":1, \"a\":2} ]"},
      {Outcome::success(Json{{"k", std::string("a\xFF\xC3")}, {"n", 1.5}}), 1,
       "{\"k\":\"a\xEF\xBF\xBD\xEF\xBF\xBD\",\"n\":1.5}"},
      {Outcome::failure("no \xC3 such"), 2, "\"no \xEF\xBF\xBD such\""},
  };
  for (const auto& c : cases) {
    Router router = make_router(std::make_shared<Fixed>(c.outcome));
    Recorder rec;
    router.route(R"({"cmd":"plugin:sql|select","callback":1,"error":2})", rec.sinks());
    ASSERT_EQ(rec.answers.size(), 1u) << c.text;
    EXPECT_EQ(rec.answers[0].id, c.id);
    // The raw text is compared because parsed values would hide differences in spacing and key
    // order.
    EXPECT_EQ(rec.answers[0].text, c.text);
  }
}

TEST(Router, PluginReceivesEveryFieldOfTheMessage) {
  struct Capture : Plugin {
    void handle(const std::string&, const Json& message, Reply reply) override {
      seen = message;
      reply(Outcome::success(true));
    }
    Json seen;
  };
  auto plugin = std::make_shared<Capture>();
  Router router = make_router(plugin);
  Recorder rec;
  router.route(
      R"({"cmd":"plugin:sql|execute","callback":1,"error":2,"db":"sqlite:a.db","query":"SELECT ?","values":[1,null]})",
      rec.sinks());
  EXPECT_EQ(plugin->seen["query"], "SELECT ?");
  EXPECT_EQ(plugin->seen["values"], Json::parse("[1,null]"));
  EXPECT_EQ(plugin->seen["db"], "sqlite:a.db");
}

// Copying or printing a value recurses once per level: a message nested 100,000 deep used to
// overflow the stack in the plug-in's copy of its arguments. Such a message never reaches a
// handler; it is answered with a failure when its top level says whom to answer.
TEST(Router, MessagesNestedTooDeeplyAreRefused) {
  // Copies and prints the arguments, the two recursive steps that depth makes costly. Its answer
  // is the printed length of "values": n nested empty arrays print as 2n characters.
  struct Copier : Plugin {
    void handle(const std::string&, const Json& message, Reply reply) override {
      const Json copy = message;
      reply(Outcome::success(copy["values"].dump().size()));
    }
  };
  // The result is one level deeper than inner_levels because of the enclosing object. With 2 it
  // holds "values":[[]], three levels in all, and Copier answers 4. `ids` is pasted in as raw JSON
  // so that a row can leave out or spoil an id.
  const auto message = [](std::size_t inner_levels, const std::string& name = "",
                          const std::string& ids = R"("callback":1,"error":2)") {
    return R"({"cmd":"plugin:sql|execute",)" + ids + R"(,"name":")" + name + R"(","values":)" +
           std::string(inner_levels, '[') + std::string(inner_levels, ']') + "}";
  };
  const std::string too_deep = "command message is nested deeper than 128 levels";
  struct Case {
    std::string text;
    std::optional<Answer> answer;  // none: one console error instead
  };
  // With a limit of 128, 127 inner levels just pass and answer 254, while 128 are refused. The
  // fourth row puts its ids after one nested value and before another, so they must be found
  // wherever they stand at the top level. The bracket-filled string also holds an escaped quote
  // followed by a brace: taking that quote for the end of the string would count the brace as
  // nesting. The last two rows are text cut short and an array at the top, neither of which can
  // name ids.
  const Case cases[] = {
      {message(kMaxMessageDepth - 1),
       Answer{1, 2 * (kMaxMessageDepth - 1), ""}},  // the object itself is one level
      {message(kMaxMessageDepth), Answer{2, too_deep, ""}},
      {message(100'000), Answer{2, too_deep, ""}},
      {R"({"values":[[[]]],"error":7,"cmd":"x","callback":6,"deep":)" + std::string(200, '[') +
           std::string(200, ']') + "}",
       Answer{7, too_deep, ""}},
      // brackets inside a string do not count
      {message(10, std::string(100'000, '[') + "\\\"{"), Answer{1, 20, ""}},
      // a deep message that does not name both ids, or does not parse, cannot be answered
      {message(100'000, "", R"("callback":1)"), std::nullopt},
      {message(100'000, "", R"("callback":1,"error":-2)"), std::nullopt},
      {message(100'000).substr(0, 50'000), std::nullopt},
      {"[" + message(200) + "]", std::nullopt},
  };
  for (const Case& c : cases) {
    // Shortened because some of these messages are hundreds of thousands of characters long.
    SCOPED_TRACE(c.text.substr(0, 120));
    Router router = make_router(std::make_shared<Copier>());
    Recorder rec;
    router.route(c.text, rec.sinks());
    if (!c.answer) {
      EXPECT_TRUE(rec.answers.empty());
      EXPECT_EQ(rec.console_errors.size(), 1u);
      continue;
    }
    EXPECT_TRUE(rec.console_errors.empty());
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0].id, c.answer->id);
    EXPECT_EQ(rec.answers[0].value, c.answer->value);
  }
}

TEST(Router, ShutdownReachesEachPluginOnce) {
  auto plugin = std::make_shared<EchoPlugin>();
  Router router = make_router(plugin);
  router.shutdown();
  // The second call must not reach the plug-in again, so the count stays at 1.
  router.shutdown();
  EXPECT_EQ(plugin->shutdowns, 1);
}

}  // namespace
}  // namespace kelvra::channel

namespace kelvra::channel {
namespace {

// An added command receives a Reply it may keep, unlike the general handler, which returns its
// outcome at once.
TEST(RouterOwnCommands, AnAddedCommandAnswersLaterOnceAndTheRestStillReachTheHandler) {
  Router router = make_router();
  std::optional<Reply> held;
  router.add_command("saveFile", [&](const Json& message, Reply reply) {
    EXPECT_EQ(message.value("title", ""), "t");
    // Keeping a copy leaves the command open after route returns, as a command waiting for the
    // user would.
    held = reply;
  });
  Recorder rec;
  router.route(R"({"cmd":"saveFile","callback":1,"error":2,"title":"t"})", rec.sinks());
  router.route(R"({"cmd":"greet","callback":3,"error":4,"name":"Ada"})", rec.sinks());
  // The later greet is answered first: a pending command does not hold up the ones behind it.
  ASSERT_EQ(rec.answers.size(), 1u);
  EXPECT_EQ(rec.answers[0].value, "hi Ada");
  ASSERT_TRUE(held);
  (*held)(Outcome::success(Json{{"saved", false}}));
  (*held)(Outcome::failure("late"));
  // Two replies were sent through `held`, but only one answer was added. The second, a failure,
  // neither replaces the first nor reaches error id 2.
  ASSERT_EQ(rec.answers.size(), 2u);
  EXPECT_EQ(rec.answers[1].id, 1u);
  EXPECT_EQ(rec.answers[1].value, (Json{{"saved", false}}));
}

}  // namespace
}  // namespace kelvra::channel
