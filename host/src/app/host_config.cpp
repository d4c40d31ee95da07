#include "app/host_config.hpp"

#include <charconv>
#include <string_view>

#include "app/version.hpp"

namespace kelvra::app {

std::string SemanticVersion::to_string() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::optional<SemanticVersion> parse_semantic_version(const std::string& text) {
  unsigned parts[3] = {};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
    // A zero may only stand alone: "1.0.2" passes because a dot follows the 0, while "1.02.0"
    // stops here.
    if (p == end || (*p == '0' && p + 1 != end && p[1] != '.')) return std::nullopt;
    const auto [next, ec] = std::from_chars(p, end, parts[i]);
    // A sign, a space or a number too large for unsigned ends here.
    if (ec != std::errc() || next == p) return std::nullopt;
    p = next;
  }
  if (p != end) return std::nullopt;
  return SemanticVersion{parts[0], parts[1], parts[2]};
}

void apply_arguments(HostConfig& config, std::span<char* const> args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] && std::string_view(args[i]) == "--hidden" && !config.windows.empty()) {
      config.windows.front().visible = false;
      config.windows.front().focused = false;
    }
  }
}

// value() throws if the built-in version text does not parse, so a malformed one never passes as
// 0.0.0.
HostConfig make_host_config() {
  HostConfig config;
  // The project declares its version once, as text; it is parsed like any other version.
  config.version = parse_semantic_version(kVersion).value();
  return config;
}

}  // namespace kelvra::app
