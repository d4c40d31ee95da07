// An arbitrary JSON value (or, for text that is not JSON, the raw bytes as one string) delivered
// in JavaScriptCore both ways the host delivers answers, inline in a script and as a string
// argument of the answer function: the page must receive exactly what JSON.parse makes of the
// value's JSON text, and an answer for a callback that is gone must only warn.

#include <jsc/jsc.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "channel/answer_script.hpp"
#include "channel/outcome.hpp"
#include "check.hpp"

namespace {

using kelvra::channel::Json;
using kelvra::fuzz::check;

constexpr std::uint32_t kId = 4'000'000'001u;

JSCContext* page() {
  static JSCContext* ctx = [] {
    JSCContext* c = jsc_context_new();
    const char* setup =
        "globalThis.window = globalThis; var received = []; var warnings = 0;"
        "globalThis.console = { warn: () => { warnings += 1; }, error: () => {} };";
    g_object_unref(jsc_context_evaluate(c, setup, -1));
    // Not async as WebKit makes it, so that an exception in the body surfaces here.
    const std::string deliver = "var deliver = function (id, json) {\n" +
                                std::string(kelvra::channel::kAnswerFunctionBody) + "\n};";
    g_object_unref(jsc_context_evaluate(c, deliver.data(), static_cast<gssize>(deliver.size())));
    return c;
  }();
  return ctx;
}

// Evaluates `code`; an exception is a finding.
std::string run(const std::string& code) {
  JSCContext* ctx = page();
  JSCValue* value = jsc_context_evaluate(ctx, code.data(), static_cast<gssize>(code.size()));
  if (JSCException* ex = jsc_context_get_exception(ctx)) {
    std::string message = jsc_exception_get_message(ex);
    jsc_context_clear_exception(ctx);
    g_object_unref(value);
    kelvra::fuzz::fail("the script threw: " + message);
  }
  gchar* text = jsc_value_to_string(value);
  std::string out = text ? text : "";
  g_free(text);
  g_object_unref(value);
  return out;
}

// Hands `json` to the answer function as a string argument, as the host does.
void call_with_text(const std::string& json) {
  JSCContext* ctx = page();
  JSCValue* deliver = jsc_context_get_value(ctx, "deliver");
  const std::string id = std::to_string(kId);
  JSCValue* result = jsc_value_function_call(deliver, G_TYPE_STRING, id.c_str(), G_TYPE_STRING,
                                             json.c_str(), G_TYPE_NONE);
  if (JSCException* ex = jsc_context_get_exception(ctx)) {
    std::string message = jsc_exception_get_message(ex);
    jsc_context_clear_exception(ctx);
    g_object_unref(result);
    g_object_unref(deliver);
    kelvra::fuzz::fail("the answer function threw: " + message);
  }
  g_object_unref(result);
  g_object_unref(deliver);
}

void deliver(const Json& value, bool as_text) {
  const std::string json = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  auto send = [&] {
    if (as_text) {
      call_with_text(json);
    } else {
      run(kelvra::channel::answer_script(kId, json));
    }
  };
  // The value's JSON text reaches the page as a plain string property, not as source code, so
  // JSON.parse of it is an independent account of what the page should receive.
  JSCContext* ctx = page();
  JSCValue* expected = jsc_value_new_string(ctx, json.c_str());
  jsc_context_set_value(ctx, "expectedText", expected);
  g_object_unref(expected);

  run("received = []; Object.defineProperty(window, '_" + std::to_string(kId) +
      "', { value: (v) => { received.push(v); }, writable: false, configurable: true });");
  send();
  const std::string same =
      run("received.length === 1 && JSON.stringify(received[0]) === "
          "JSON.stringify(JSON.parse(expectedText))");
  check(same == "true", "the page receives the value intact, once");

  run("delete window._" + std::to_string(kId) + "; warnings = 0;");
  send();
  check(run("warnings === 1 && received.length === 1") == "true", "a missing callback only warns");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Json value = Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) value = std::string(reinterpret_cast<const char*>(data), size);
  deliver(value, false);
  deliver(value, true);
  return 0;
}
