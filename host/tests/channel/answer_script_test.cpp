#include "channel/answer_script.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

namespace kelvra::channel {
namespace {

// A JavaScriptCore context shaped like the page: `window` is the global object and the console
// methods record what they are given.
class Page {
 public:
  Page() : ctx_(jsc_context_new()) {
    run("globalThis.window = globalThis; var received = []; var warnings = []; var errors = [];"
        "globalThis.console = { warn: (m) => warnings.push(m), error: (m) => errors.push(m) };");
  }
  ~Page() { g_object_unref(ctx_); }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Runs `code` and returns the string form of its value, failing the test on an exception.
  std::string run(const std::string& code) {
    JSCValue* value = jsc_context_evaluate(ctx_, code.data(), static_cast<gssize>(code.size()));
    if (JSCException* ex = jsc_context_get_exception(ctx_)) {
      ADD_FAILURE() << "script threw: " << jsc_exception_get_message(ex);
      jsc_context_clear_exception(ctx_);
    }
    gchar* text = jsc_value_to_string(value);
    std::string out = text ? text : "";
    g_free(text);
    g_object_unref(value);
    return out;
  }

  Json json(const std::string& expression) { return Json::parse(run("JSON.stringify(" + expression + ")")); }

 private:
  JSCContext* ctx_;
};

// An array whose JSON text is exactly `length` characters (`core` must be ASCII): ["<filler>"] around `core`.
Json array_of_json_length(std::size_t length, const std::string& core = "") {
  const std::size_t filler = length - 4 - Json(core).dump().size() + 2;
  return Json::array({core + std::string(filler, 'x')});
}

TEST(AnswerScript, DeliversValuesIntactThroughTheCallback) {
  const Json values[] = {
      "Hello, Ada!",
      Json::parse(R"({"a":[1,2.5,null,true],"b":"it's \\ a \"quote\""})"),
      "line\nbreak \u2028 separators \u2029 </script><!-- ${x} `tick`",
      Json::parse("[]"),
      array_of_json_length(json_parse_threshold),
      array_of_json_length(json_parse_threshold + 1),
      array_of_json_length(json_parse_threshold + 1, "it's a \\ back'slash\\' \"q\" </script>"),
      Json{{"rows", Json::array({Json{{"name", std::string(20'000, '\'') + "\\ \u2028 \u2029"}}})}},
      std::string(20'000, '\\'),
  };
  for (const Json& value : values) {
    Page page;
    page.run("window._42 = (v) => { received.push(v); return 'unused'; };");
    page.run(answer_script(42, value));
    ASSERT_EQ(page.json("received.length"), 1) << value.dump().substr(0, 80);
    EXPECT_EQ(page.json("received[0]"), value) << value.dump().substr(0, 80);
    EXPECT_EQ(page.json("warnings.length"), 0);
  }
}

TEST(AnswerScript, LongStructuredValuesGoThroughJsonParseFromTheThresholdOn) {
  struct Case {
    Json value;
    bool parsed;
  };
  const Case cases[] = {
      {array_of_json_length(json_parse_threshold), false},
      {array_of_json_length(json_parse_threshold + 1), true},
      {Json{{"k", std::string(json_parse_threshold, 'x')}}, true},
      // Strings and numbers always stay inline, however long.
      {std::string(json_parse_threshold * 2, 'x'), false},
  };
  for (const auto& c : cases) {
    const std::string expr = value_expression(c.value);
    EXPECT_EQ(expr.starts_with("JSON.parse('"), c.parsed) << c.value.dump().size();
  }
}

TEST(AnswerScript, ThresholdCountsCharactersNotBytes) {
  const auto euros = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "\u20ac";  // three bytes, one character
    return Json::array({s});
  };
  EXPECT_FALSE(value_expression(euros(json_parse_threshold - 4)).starts_with("JSON.parse"));
  EXPECT_TRUE(value_expression(euros(json_parse_threshold - 3)).starts_with("JSON.parse"));
}

TEST(AnswerScript, FallsBackToPlainJsonWhenTheQuotedStringWouldBeTooLong) {
  const Json value = array_of_json_length(json_parse_threshold + 1, "''''");
  // The four quotes gain a backslash each: the quoted text is 10,245 characters.
  EXPECT_EQ(value_expression(value, json_parse_threshold + 5), value.dump());
  EXPECT_TRUE(value_expression(value, json_parse_threshold + 6).starts_with("JSON.parse('"));
}

TEST(AnswerScript, WarnsWithTheIdWhenTheCallbackIsGone) {
  for (const char* setup : {"", "window._7 = 5;"}) {
    Page page;
    page.run(setup);
    page.run(answer_script(7, "late"));
    ASSERT_EQ(page.json("warnings.length"), 1) << setup;
    EXPECT_NE(page.json("warnings[0]").get<std::string>().find(" 7 "), std::string::npos);
  }
}

TEST(AnswerScript, ConsoleErrorCarriesTheTextAsOneString) {
  Page page;
  const std::string text = "bad \"json\" at line 1, column 2: '\\' \u2028 </script>";
  page.run(console_error_script(text));
  EXPECT_EQ(page.json("errors"), Json::array({text}));
}

}  // namespace
}  // namespace kelvra::channel
