#include "app/view_recovery.hpp"

namespace kelvra::app {

std::string recovered_address(std::string_view address) {
  const std::size_t fragment = address.find('#');
  const std::string_view before = address.substr(0, fragment);
  std::string out(before);
  out += before.find('?') == std::string_view::npos ? '?' : '&';
  out += kRecoveredParameter;
  out += "=1";
  if (fragment != std::string_view::npos) out += address.substr(fragment);
  return out;
}

bool RecoveryLimit::allow(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= kStretch) recent_.pop_front();
  if (recent_.size() >= kReloads) return false;
  recent_.push_back(now);
  return true;
}

}  // namespace kelvra::app
