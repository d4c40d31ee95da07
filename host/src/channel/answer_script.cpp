#include "channel/answer_script.hpp"

namespace kelvra::channel {
namespace {

// Invalid UTF-8 must not abort an answer: it becomes U+FFFD, as the page would show it anyway.
std::string to_json(const Json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

std::size_t utf8_length(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

std::string value_expression(const Json& value, std::size_t string_limit) {
  std::string json = to_json(value);
  if (!value.is_structured() || utf8_length(json) <= json_parse_threshold) return json;

  // JSON text has no raw line terminators except U+2028/U+2029, which string literals accept
  // since ES2019; only the quote and the escape character need escaping.
  std::string quoted;
  quoted.reserve(json.size() + json.size() / 8 + 16);
  for (const char c : json) {
    if (c == '\\' || c == '\'') quoted.push_back('\\');
    quoted.push_back(c);
  }
  if (utf8_length(quoted) >= string_limit) return json;
  return "JSON.parse('" + quoted + "')";
}

std::string answer_script(std::uint32_t id, const Json& value) {
  const std::string key = "_" + std::to_string(id);
  return "(() => { const callback = window[\"" + key + "\"]; if (typeof callback === \"function\") { callback(" +
         value_expression(value) + "); } else { console.warn(\"[kelvra] callback id " + std::to_string(id) +
         " not found on window; the page was probably reloaded while the command ran\"); } })();";
}

std::string console_error_script(std::string_view text) {
  return "console.error(" + to_json(Json(std::string(text))) + ");";
}

}  // namespace kelvra::channel
