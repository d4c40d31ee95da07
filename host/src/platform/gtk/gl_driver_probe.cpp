#include "platform/gtk/gl_driver_probe.hpp"

#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace kelvra::platform {

std::filesystem::path helper_file(std::string_view name) {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const auto beside = program.parent_path() / name;
  if (std::filesystem::exists(beside, error)) return beside;
  return (program.parent_path().parent_path() / "libexec" / "kelvra" / name).lexically_normal();
}

std::filesystem::path gl_driver_helper() { return helper_file("kelvra-gl-driver"); }

GlDriverProbe::~GlDriverProbe() {
  // A zero limit still reaps the child, killing it first if its output has not ended.
  if (started()) wait(std::chrono::milliseconds(0));
}

void GlDriverProbe::start(const std::filesystem::path& helper) {
  if (started()) return;
  std::error_code error;
  if (!std::filesystem::is_regular_file(helper, error)) return;
  const std::string program = helper.string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  GPid child = 0;
  gint out = -1;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would detach the child, and waitpid could not collect
  // it.
  if (!g_spawn_async_with_pipes(
          nullptr, argv, nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
          nullptr, &child, nullptr, &out, nullptr, nullptr))
    return;
  child_ = child;
  answer_ = out;
}

std::optional<std::string> GlDriverProbe::wait(std::chrono::milliseconds limit) {
  if (!started()) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string text;
  bool ended = false;  // the child closed its end: everything it had to say is in
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{answer_, POLLIN, 0};
    // Clamped at 0 because a negative timeout makes poll wait without limit.
    const int polled = poll(&ready, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char buffer[256];
    const ssize_t got = read(answer_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) {
      ended = true;
    } else if (got < 0 || text.size() > 4096) {
      break;
    } else {
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  if (!ended) kill(child_, SIGKILL);
  while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
  close(answer_);
  // started() is false again from here, so the destructor does nothing more.
  child_ = -1;
  answer_ = -1;

  const auto line_end = text.find('\n');
  // Only a complete first line counts: "iris\n" gives "iris", while "iri" without a newline gives
  // nullopt.
  if (!ended || line_end == std::string::npos || line_end == 0) return std::nullopt;
  return text.substr(0, line_end);
}

}  // namespace kelvra::platform
