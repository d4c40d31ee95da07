#include "channel/answer_script.hpp"

#include "channel/outcome.hpp"
#include "text/utf8.hpp"

namespace kelvra::channel {

bool deliver_as_string(std::string_view json, std::size_t string_limit) {
  // A character takes one to four bytes, so only text near either limit needs counting.
  const std::size_t bytes = json.size();
  if (bytes <= kInlineAnswerLimit) return false;
  if (bytes / 4 > kInlineAnswerLimit && bytes < string_limit) return true;
  const std::size_t length = text::count_code_points(json);
  return length > kInlineAnswerLimit && length < string_limit;
}

std::string answer_script(std::uint32_t id, std::string_view json) {
  const std::string number = std::to_string(id);
  std::string script;
  script.reserve(json.size() + 256);
  script += "(() => { const callback = window[\"_" + number +
            "\"]; if (typeof callback === \"function\") { callback(";
  // JSON text has no raw line terminators except U+2028/U+2029, which script source accepts
  // since ES2019, so it is a valid expression as it stands.
  script += json;
  script +=
      "); } else { console.warn(\"[kelvra] callback id " + number +
      " not found on window; the page was probably reloaded while the command ran\"); } })();";
  return script;
}

const std::string_view kAnswerFunctionBody =
    "const callback = window[\"_\" + id];\n"
    "if (typeof callback === \"function\") {\n"
    "  callback(JSON.parse(json));\n"
    "} else {\n"
    "  console.warn(\"[kelvra] callback id \" + id + \" not found on window; the page was probably "
    "reloaded while the command ran\");\n"
    "}\n";

std::string host_action_script(std::string_view action) {
  return "document.dispatchEvent(new CustomEvent(" +
         json_text(Json(std::string(kHostActionEvent))) +
         ", { detail: " + json_text(Json(std::string(action))) + " }));";
}

std::string host_action_script(std::string_view action, std::int64_t at_ms) {
  const Json detail = {{"name", std::string(action)}, {"at", at_ms}};
  return "document.dispatchEvent(new CustomEvent(" +
         json_text(Json(std::string(kHostActionEvent))) + ", { detail: " + json_text(detail) +
         " }));";
}

std::string host_value_script(std::string_view name, const Json& value) {
  return "document.dispatchEvent(new CustomEvent(" + json_text(Json(std::string(kHostValueEvent))) +
         ", { detail: " + json_text(Json{{"name", std::string(name)}, {"value", value}}) + " }));";
}

std::string console_error_script(std::string_view text) {
  return "console.error(" + json_text(Json(std::string(text))) + ");";
}

}  // namespace kelvra::channel
