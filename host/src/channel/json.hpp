#pragma once
// The JSON of command messages and answers, and the one way this host writes it out.

#include <nlohmann/json.hpp>
#include <string>

namespace kelvra::channel {

using Json = nlohmann::json;

// Compact JSON text of `value`. Invalid UTF-8 becomes U+FFFD instead of failing the whole text:
// the page would show it so anyway, and a failure text must never be the thing that throws.
inline std::string json_text(const Json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace kelvra::channel
