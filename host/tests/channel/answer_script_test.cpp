#include "channel/answer_script.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "channel/outcome.hpp"

namespace kelvra::channel {
namespace {

// A JavaScriptCore context shaped like the page: `window` is the global object and the console
// methods record what they are given.
class Page {
 public:
  // Order matters: the arrays must exist before any script pushes to them, and `deliver` must be a
  // global before call() looks it up by name.
  Page() : ctx_(jsc_context_new()) {
    run("globalThis.window = globalThis; var received = []; var warnings = []; var errors = [];"
        "var settled = [];"
        "globalThis.console = { warn: (m) => warnings.push(m), error: (m) => errors.push(m) };");
    // WebKit runs the body as an async function whose parameters are the argument names.
    run("var deliver = async function (id, json) {\n" + std::string(kAnswerFunctionBody) + "\n};");
  }
  ~Page() { g_object_unref(ctx_); }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Runs `code` and returns the string form of its value, failing the test on an exception.
  std::string run(const std::string& code) {
    JSCValue* value = jsc_context_evaluate(ctx_, code.data(), static_cast<gssize>(code.size()));
    if (JSCException* ex = jsc_context_get_exception(ctx_)) {
      ADD_FAILURE() << "script threw: " << jsc_exception_get_message(ex);
      // Left in place, the exception would be reported again by the next run() on this context.
      jsc_context_clear_exception(ctx_);
    }
    gchar* text = jsc_value_to_string(value);
    std::string out = text ? text : "";
    g_free(text);
    g_object_unref(value);
    return out;
  }

  // Calls the delivery function as the host does: both arguments as strings, never as source.
  void call(std::uint32_t id, const std::string& json) {
    JSCValue* deliver = jsc_context_get_value(ctx_, "deliver");
    const std::string number = std::to_string(id);
    JSCValue* promise = jsc_value_function_call(deliver, G_TYPE_STRING, number.c_str(),
                                                G_TYPE_STRING, json.c_str(), G_TYPE_NONE);
    // Publishing the promise as a global lets the following script attach handlers to it. Its
    // result lands in `settled`, as 'ok' or as the error's text, and is read by a later json()
    // call.
    jsc_context_set_value(ctx_, "promise", promise);
    run("promise.then(() => settled.push('ok'), (e) => settled.push(String(e)));");
    g_object_unref(promise);
    g_object_unref(deliver);
  }

  // The expression must yield something JSON can hold: for undefined, JSON.stringify gives no JSON
  // text and the parse throws.
  Json json(const std::string& expression) {
    return Json::parse(run("JSON.stringify(" + expression + ")"));
  }

 private:
  JSCContext* ctx_;
};

enum class Path { kScript, kFunction };

// Both branches take the same JSON text, so one test body can cover both. The script form leaves
// `settled` empty, because no promise is recorded for it.
void deliver(Page& page, Path path, std::uint32_t id, const std::string& json) {
  if (path == Path::kScript) {
    page.run(answer_script(id, json));
  } else {
    page.call(id, json);
  }
}

// An array whose JSON text is exactly `length` characters (`core` must be ASCII): ["<filler>"]
// around `core`.
Json array_of_json_length(std::size_t length, const std::string& core = "") {
  // The brackets and quotes take 4 characters. The dump of `core` counts its escapes but also its
  // own two quotes, hence the + 2. For length 10 and core a" the dump is 5 long, so the filler is
  // 10 - 4 - 5 + 2 = 3 and the total is 4 + 3 + 3 = 10. A length too short for the core would wrap
  // around, as the arithmetic is unsigned.
  const std::size_t filler = length - 4 - Json(core).dump().size() + 2;
  return Json::array({core + std::string(filler, 'x')});
}

TEST(AnswerScript, BothFormsDeliverValuesIntactThroughTheCallback) {
  const Json values[] = {
      "Hello, Ada!",
      Json::parse(R"({"a":[1,2.5,null,true,-0.0,1e300],"b":"it's \\ a \"quote\""})"),
      "line\nbreak \u2028 separators \u2029 </script><!-- ${x} `tick` \x01",
      Json::parse("[]"),
      nullptr,
      array_of_json_length(kInlineAnswerLimit + 1, "it's a \\ back'slash\\' \"q\" </script>"),
      Json{{"rows", Json::array({Json{{"name", std::string(20'000, '\'') + "\\ \u2028 \u2029"}}})}},
      std::string(20'000, '\\'),
  };
  for (const Path path : {Path::kScript, Path::kFunction}) {
    for (const Json& value : values) {
      SCOPED_TRACE(testing::Message() << (path == Path::kScript ? "script: " : "function: ")
                                      << value.dump().substr(0, 80));
      Page page;
      page.run("window._42 = (v) => { received.push(v); return 'unused'; };");
      deliver(page, path, 42, json_text(value));
      ASSERT_EQ(page.json("received.length"), 1);
      EXPECT_EQ(page.json("received[0]"), value);
      EXPECT_EQ(page.json("warnings.length"), 0);
      if (path == Path::kFunction) {
        EXPECT_EQ(page.json("settled"), Json::array({"ok"}));
      }
    }
  }
}

TEST(AnswerScript, BothFormsWarnWithTheIdWhenTheCallbackIsGone) {
  for (const Path path : {Path::kScript, Path::kFunction}) {
    // One setup defines nothing and the other puts a number where the function should be; both
    // must count as a missing callback.
    for (const char* setup : {"", "window._7 = 5;"}) {
      SCOPED_TRACE(setup);
      Page page;
      page.run(setup);
      deliver(page, path, 7, "\"late\"");
      ASSERT_EQ(
          page.json("warnings"),
          Json::array({"[kelvra] callback id 7 not found on window; the page was probably reloaded "
                       "while the command ran"}));
      EXPECT_EQ(page.json("received.length"), 0);
    }
  }
}

TEST(AnswerScript, TextGoesAsAStringOnlyBetweenTheInlineLimitAndTheStringLimit) {
  const auto euros = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "\u20ac";  // three bytes, one character
    return json_text(Json::array({s}));
  };
  struct Case {
    const char* label;
    std::string json;
    std::size_t string_limit;
    bool as_string;
  };
  const Case cases[] = {
      {"at the inline limit", json_text(array_of_json_length(kInlineAnswerLimit)), kJsStringLimit,
       false},
      {"one past it", json_text(array_of_json_length(kInlineAnswerLimit + 1)), kJsStringLimit,
       true},
      {"a long string, too", json_text(std::string(kInlineAnswerLimit * 2, 'x')), kJsStringLimit,
       true},
      {"characters, not bytes, under", euros(kInlineAnswerLimit - 4), kJsStringLimit, false},
      {"characters, not bytes, over", euros(kInlineAnswerLimit - 3), kJsStringLimit, true},
      {"too long for a string", json_text(array_of_json_length(kInlineAnswerLimit + 6)),
       kInlineAnswerLimit + 6, false},
      {"just fits a string", json_text(array_of_json_length(kInlineAnswerLimit + 6)),
       kInlineAnswerLimit + 7, true},
      {"far past the limit in bytes", std::string(kInlineAnswerLimit * 5, '1'),
       kInlineAnswerLimit * 5, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deliver_as_string(c.json, c.string_limit), c.as_string) << c.label;
  }
}

TEST(AnswerScript, ConsoleErrorCarriesTheTextAsOneString) {
  Page page;
  const std::string text = "bad \"json\" at line 1, column 2: '\\' \u2028 </script>";
  page.run(console_error_script(text));
  // Comparing the whole array shows that console.error ran once and that quotes, backslash, line
  // separator and closing tag all survived the quoting.
  EXPECT_EQ(page.json("errors"), Json::array({text}));
}

TEST(AnswerScript, HostActionReachesTheDocumentsListenersAsItsDetail) {
  Page page;
  page.run(
      "var actions = []; class CustomEvent { constructor(type, init) { this.type = type;"
      " this.detail = init.detail; } }"
      "var document = { dispatchEvent: (e) => actions.push([e.type, e.detail]) };");
  page.run(host_action_script("pauseSounds"));
  page.run(host_action_script("a\"b"));
  page.run(host_action_script("away", 1'767'225'600'123));
  EXPECT_EQ(page.json("actions"), Json::parse(R"([["kelvra-host-action", "pauseSounds"],
                                                  ["kelvra-host-action", "a\"b"],
                                                  ["kelvra-host-action",
                                                   {"name": "away", "at": 1767225600123}]])"));
}

TEST(AnswerScript, HostValueReachesTheDocumentWithItsNameAndValue) {
  Page page;
  page.run(
      "var values = []; class CustomEvent { constructor(type, init) { this.type = type;"
      " this.detail = init.detail; } }"
      "var document = { dispatchEvent: (e) => values.push([e.type, e.detail]) };");
  page.run(host_value_script("mixVolume", 0.25));
  page.run(host_value_script("a\"b", "</script>"));
  EXPECT_EQ(page.json("values"),
            Json::parse(R"([["kelvra-host-value", {"name": "mixVolume", "value": 0.25}],
                                                 ["kelvra-host-value", {"name": "a\"b", "value": "</script>"}]])"));
}

}  // namespace
}  // namespace kelvra::channel
