// Every change this process makes to its own environment is made here, at the top of main(),
// while it is the only thread: GLib documents g_setenv and g_unsetenv as unsafe once another
// thread exists, and glibc's getenv takes no lock. Each decision is a helper of its own.

#include "platform/gtk/process_environment.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "app/session_bus.hpp"
#include "platform/run.hpp"

extern char** environ;

namespace kelvra::platform {
namespace {

constexpr const char* kBusVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* kNoBus = "disabled:";
constexpr const char* kBubblewrap = "/usr/bin/bwrap";

struct Decisions {
  std::string session_bus;
  bool sandbox = false;
};

Decisions& decisions() {
  static Decisions made;
  return made;
}

bool is_socket(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Whether bubblewrap can make the namespaces WebKit's sandbox asks for. Some containers forbid
// them, and there WebKit ends the whole program as it starts the sandbox's D-Bus proxy ("Failed to
// fully launch dbus-proxy", a GLib error), so the sandbox stays off.
bool bubblewrap_runs() {
  if (access(kBubblewrap, X_OK) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  const char* argv[] = {
      kBubblewrap,     "--ro-bind",         "/",         "/",    "--dev", "/dev", "--proc", "/proc",
      "--unshare-all", "--die-with-parent", "/bin/true", nullptr};
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, kBubblewrap, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The session bus as the session gives it: the variable, or else the socket that systemd's user
// session puts in $XDG_RUNTIME_DIR (GLib and libdbus look there next).
void find_session_bus() {
  const char* variable = std::getenv(kBusVariable);
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (variable && *variable)
    decisions().session_bus = variable;
  else if (runtime_dir && *runtime_dir && is_socket(std::string(runtime_dir) + "/bus"))
    decisions().session_bus = "unix:path=" + std::string(runtime_dir) + "/bus";
}

// The program's own MPRIS player is the one that works: WebKit's web process publishes a second
// one for the page's sounds, which reads "Stopped" and ignores every command. In WebKit's
// bubblewrap sandbox the web process reaches a session bus only through the D-Bus proxy WebKit
// starts when DBUS_SESSION_BUS_ADDRESS is set (and that proxy lets it publish its player); the
// socket in $XDG_RUNTIME_DIR is not shown inside. So the sandbox is on wherever bwrap runs, and
// where the variable only repeats that socket it goes: this process finds the same bus without it.
// Screen readers still reach the page: WebKit hands the sandbox the accessibility bus through a
// proxy of its own. Without any session bus there is no second player to keep away, and the
// sandbox would only warn on standard error that it found no accessibility bus, so it stays off.
void keep_web_process_off_the_session_bus() {
  Decisions& made = decisions();
  if (made.session_bus.empty() || !bubblewrap_runs()) return;
  made.sandbox = true;
  const char* variable = std::getenv(kBusVariable);
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (!variable || !runtime_dir || !*runtime_dir) return;
  const std::string socket = std::string(runtime_dir) + "/bus";
  if (app::address_names_socket(variable, socket) && is_socket(socket)) unsetenv(kBusVariable);
}

// Where the session has no bus, GLib's and libdbus's last resort is a bus autolaunched through
// X11 (Debian's dbus-x11): its daemon and the accessibility bus started on it outlive the
// program, one set for each process of ours that looks. An address that no D-Bus library
// connects to ends the search; the programs this process starts get the variable unset again.
void end_the_search_where_there_is_no_bus() {
  if (decisions().session_bus.empty()) setenv(kBusVariable, kNoBus, 1);
}

}  // namespace

const std::string& session_bus_address() { return decisions().session_bus; }

bool web_sandbox_enabled() { return decisions().sandbox; }

void prepare_process(const app::HostConfig&) {
  find_session_bus();
  keep_web_process_off_the_session_bus();
  end_the_search_where_there_is_no_bus();
}

}  // namespace kelvra::platform
