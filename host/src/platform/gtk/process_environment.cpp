// Every change this process makes to its own environment is made here, at the top of main(),
// while no thread of ours runs yet: GLib documents g_setenv and g_unsetenv as unsafe once another
// thread exists, and glibc's getenv takes no lock. Each decision is a helper of its own.

#include "platform/gtk/process_environment.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "app/render_mode.hpp"
#include "app/session_bus.hpp"
#include "channel/json.hpp"
#include "platform/gtk/empty_bus.hpp"
#include "platform/gtk/gl_driver_probe.hpp"
#include "platform/gtk/unix_socket.hpp"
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
  std::optional<EmptyBus> empty_bus;
  // This process's way to the session's bus (put_web_processes_on_an_empty_bus), gone with it.
  std::string session_bus_link;
  ~Decisions() {
    if (!session_bus_link.empty()) unlink(session_bus_link.c_str());
  }
};

Decisions& decisions() {
  static Decisions made;
  return made;
}

std::vector<EnvironmentChange>& changes() {
  static std::vector<EnvironmentChange> made;
  return made;
}

// Sets `name` to `value` (unsets it for null), noting first what the session had given it.
void change_variable(const char* name, const char* value) {
  auto& made = changes();
  if (std::none_of(made.begin(), made.end(), [&](const auto& c) { return c.name == name; })) {
    const char* before = std::getenv(name);
    made.push_back({name, before ? std::optional<std::string>(before) : std::nullopt});
  }
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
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
// session puts in $XDG_RUNTIME_DIR (GLib and libdbus look there next). A variable that disables
// the bus leaves none, and nothing is looked for beyond it.
void find_session_bus() {
  const char* variable = std::getenv(kBusVariable);
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (variable && *variable) {
    if (!app::address_disables_bus(variable)) decisions().session_bus = variable;
  } else if (runtime_dir && *runtime_dir && is_socket(std::string(runtime_dir) + "/bus"))
    decisions().session_bus = "unix:path=" + std::string(runtime_dir) + "/bus";
}

// Where this process keeps the files of its own: $XDG_RUNTIME_DIR, which the session empties as
// it ends, or else the cache folder; each under the program's identifier. Made if need be, for
// this user alone.
std::optional<std::filesystem::path> own_runtime_dir(const std::string& identifier) {
  std::optional<std::filesystem::path> dir;
  for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
    const char* value = std::getenv(variable);
    if (value && *value && std::filesystem::path(value).is_absolute()) {
      dir = std::filesystem::path(value) / identifier;
      break;
    }
  }
  const char* home = std::getenv("HOME");
  if (!dir && home && *home && std::filesystem::path(home).is_absolute())
    dir = std::filesystem::path(home) / ".cache" / identifier;
  if (!dir) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(*dir, error);
  if (error) return std::nullopt;
  std::filesystem::permissions(*dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, error);
  return dir;
}

constexpr std::string_view kEmptyBusPrefix = "empty-bus-";
constexpr std::string_view kSessionBusPrefix = "session-bus-";

// Whether `path` leads to the file `target`.
bool same_file(const std::string& path, const std::string& target) {
  struct stat a {};
  struct stat b {};
  return stat(path.c_str(), &a) == 0 && stat(target.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The guid of the bus listening at `socket`, which the bus tells a client as it accepts it
// ("OK <guid>"): the first step of the D-Bus handshake only, without a thread. A bus that does not
// answer within a second is taken for one that has none to tell.
std::optional<std::string> guid_of_bus(const std::string& socket) {
  const auto address = unix_socket_address(socket);
  if (!address) return std::nullopt;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // EXTERNAL's argument is the user id in decimal, each of its digits as its ASCII code in hex.
  std::string hex_uid;
  for (const char digit : std::to_string(getuid())) hex_uid += std::to_string(digit - '0' + 30);
  // The leading NUL byte is where a client may pass its credentials; the bus reads them itself.
  const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + hex_uid + "\r\n";
  std::string line;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0 &&
      send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(hello.size())) {
    char buffer[128];
    pollfd ready{fd, POLLIN, 0};
    while (line.find("\r\n") == std::string::npos && line.size() < 256 &&
           poll(&ready, 1, 1000) == 1) {
      const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      line.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(fd);
  return app::auth_ok_guid(line);
}

// The program's own MPRIS player is the one that works: WebKit's web process publishes a second
// one for the page's sounds, which reads "Stopped" and ignores every command, and no setting of
// WebKit's turns it off. So the web processes get a bus of their own, with nobody else on it
// (empty_bus.hpp), while this process stays on the session's.
//
// Both read the same variable, which has to be set before any thread starts. It lists two
// addresses, which D-Bus libraries try in turn:
// - a link in the program's own folder to /proc/self/fd/N, a close-on-exec descriptor of the
//   session's socket: only this process can follow it, as in every other process that N is not
//   this descriptor;
// - the empty bus's socket, in the same folder, where every other process ends: the web process
//   with or without WebKit's sandbox, and the sandbox's D-Bus proxy, which WebKit starts from
//   this variable and shows the folder of its first socket (the text from "path=" to a comma).
// A bus that is no socket in the file system (an abstract socket, TCP) cannot be reached that way
// and stays as it is, as does a folder whose name D-Bus would have to escape (WebKit reads the
// folder from the address without unescaping it).
bool put_web_processes_on_an_empty_bus(const app::HostConfig& config) {
  Decisions& made = decisions();
  const auto socket = app::socket_path(made.session_bus);
  if (!socket || !is_socket(*socket)) return false;
  const auto dir = own_runtime_dir(config.identifier);
  if (!dir) return false;
  const std::string pid = std::to_string(getpid());
  const std::string link = (*dir / (std::string(kSessionBusPrefix) + pid + ".socket")).string();
  const std::string empty = (*dir / (std::string(kEmptyBusPrefix) + pid + ".socket")).string();
  // Both file names are bare; WebKit would not unescape the folder.
  if (!app::is_bare_address_value(dir->string())) return false;
  // The bus's guid after the first path, which libdbus holds the bus to (GLib does not), also
  // ends that path where WebKit looks for it.
  auto guid = app::address_guid(made.session_bus);
  if (!guid) guid = guid_of_bus(*socket);
  if (!guid) return false;
  const std::string address = "unix:path=" + link + ",guid=" + *guid + ";unix:path=" + empty;
  remove_files_of_ended_processes(*dir, kSessionBusPrefix);
  remove_files_of_ended_processes(*dir, kEmptyBusPrefix);
  auto bus = EmptyBus::listen(empty);
  if (!bus) return false;
  const int fd = open(socket->c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  unlink(link.c_str());
  if (symlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link.c_str()) != 0 ||
      !same_file(link, *socket)) {  // no /proc here
    unlink(link.c_str());
    close(fd);
    return false;
  }
  change_variable(kBusVariable, address.c_str());
  made.empty_bus.emplace(std::move(*bus));
  made.session_bus_link = link;
  return true;
}

// WebKit's bubblewrap sandbox is on wherever bwrap runs and there is a session bus. Screen readers
// still reach the page: WebKit hands the sandbox the accessibility bus through a proxy of its own.
// Without any session bus the sandbox would only warn on standard error that it found no
// accessibility bus, so it stays off. Where the empty bus cannot be set up and the variable only
// repeats the socket in $XDG_RUNTIME_DIR, the variable goes: this process finds the same bus
// without it, and the web process in the sandbox, which is not shown that socket, finds none.
void keep_web_process_off_the_session_bus(const app::HostConfig& config) {
  Decisions& made = decisions();
  if (made.session_bus.empty()) return;
  made.sandbox = bubblewrap_runs();
  if (put_web_processes_on_an_empty_bus(config) || !made.sandbox) return;
  const char* variable = std::getenv(kBusVariable);
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (!variable || !runtime_dir || !*runtime_dir) return;
  const std::string socket = std::string(runtime_dir) + "/bus";
  if (app::address_names_socket(variable, socket) && is_socket(socket))
    change_variable(kBusVariable, nullptr);
}

// Where the session has no bus, GLib's and libdbus's last resort is a bus autolaunched through
// X11 (Debian's dbus-x11): its daemon and the accessibility bus started on it outlive the
// program, one set for each process of ours that looks. An address that no D-Bus library
// connects to ends the search; the programs this process starts get the variable unset again.
void end_the_search_where_there_is_no_bus() {
  if (decisions().session_bus.empty()) change_variable(kBusVariable, kNoBus);
}

ProcessRendering rendering;
// The vendor description libglvnd reads, a file of this process's own in a folder of the
// program's, so that WebKit's sandbox can be shown it (the sandbox has a /proc of its own, where
// this process's descriptors do not appear). Replacing it by a rename changes it for the web
// processes started later without touching the environment.
std::filesystem::path vendor_description;
bool machine_gl_given = false;

constexpr std::string_view kDescriptionPrefix = "egl-vendor-";

}  // namespace

void remove_files_of_ended_processes(const std::filesystem::path& dir, std::string_view prefix) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || rest.find_first_not_of("0123456789") != dot)
      continue;
    const long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

namespace {

// Writes `text` to `path` whole or not at all: beside it first, then renamed over it, so that a
// web process starting meanwhile reads either the old description or the new one.
bool write_atomically(const std::filesystem::path& path, const std::string& text) {
  const std::string temporary = path.string() + ".new";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool written = true;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (close(fd) != 0) written = false;
  if (written && rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

void remove_vendor_description() {
  if (vendor_description.empty()) return;
  unlink(vendor_description.c_str());
  unlink((vendor_description.string() + ".new").c_str());
}

// Whether the web view would composite through a software rasteriser here. A render node can
// still end in the software rasteriser (a virtual machine's GPU without 3D): the helper program
// then names the driver, in a process of its own, and is waited for. Mesa cannot speak for
// NVIDIA's own driver, so that GPU is not asked about.
bool cpu_only_rendering(const app::HostConfig& config) {
  if (app::software_rendering_only(config.render_node_dir, std::getenv("LIBGL_ALWAYS_SOFTWARE")))
    return true;
  if (!config.check_gl_driver || app::nvidia_render_node(config.render_node_dir, "/sys/class/drm"))
    return false;
  GlDriverProbe probe;
  probe.start(gl_driver_helper());
  const auto driver = probe.wait(std::chrono::seconds(2));
  return driver && app::software_gl_driver(*driver);
}

// Where nothing will be drawn with GL, both processes would still load Mesa's software
// rasteriser and LLVM (~50 MiB each) only to answer start-up questions: GDK probes GLX visuals
// as it opens the display, WebKit makes a GL context to see whether it could composite, and
// every process opens an EGL display. GDK is told to leave GL alone, WebKit to draw its pages
// into shared memory without asking GTK for GL, and libglvnd to load only the null vendor,
// whose display initialises with nothing in it. A user who pointed libglvnd at vendors of their
// own keeps them.
bool hand_out_null_gl(const app::HostConfig& config) {
  if (config.null_gl_driver.empty() || std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES") ||
      std::getenv("__EGL_VENDOR_LIBRARY_DIRS"))
    return false;
  std::error_code error;
  const auto library = helper_file(config.null_gl_driver);
  if (library.empty() || !std::filesystem::is_regular_file(library, error)) return false;
  const auto dir = own_runtime_dir(config.identifier);
  if (!dir) return false;
  remove_files_of_ended_processes(*dir, kDescriptionPrefix);
  const auto file = *dir / (std::string(kDescriptionPrefix) + std::to_string(getpid()) + ".json");
  if (!write_atomically(file, egl_vendor_description(library))) return false;
  vendor_description = file;
  std::atexit(remove_vendor_description);
  change_variable("__EGL_VENDOR_LIBRARY_FILENAMES", file.c_str());
  change_variable("GDK_GL", "disable");
  change_variable("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  return true;
}

}  // namespace

void prepare_process(const app::HostConfig& config) {
  if (rendering.prepared) return;
  rendering.prepared = true;
  find_session_bus();
  keep_web_process_off_the_session_bus(config);
  end_the_search_where_there_is_no_bus();
  rendering.cpu_only = cpu_only_rendering(config);
  rendering.null_gl = rendering.cpu_only && hand_out_null_gl(config);
  if (rendering.null_gl) {
    rendering.null_gl_dirs = {vendor_description.parent_path(),
                              helper_file(config.null_gl_driver).parent_path()};
  }
}

const std::string& session_bus_address() { return decisions().session_bus; }

const std::vector<EnvironmentChange>& environment_changes() { return changes(); }

bool web_sandbox_enabled() { return decisions().sandbox; }

EmptyBus* empty_bus_of_web_processes() {
  auto& bus = decisions().empty_bus;
  return bus ? &*bus : nullptr;
}

const ProcessRendering& process_rendering() { return rendering; }

bool use_machine_gl_for_web_processes() noexcept {
  if (vendor_description.empty() || machine_gl_given) return false;
  // Whatever happens, there is no second way back.
  machine_gl_given = true;
  try {
    // libglvnd's own folders, in its order (its sysconfdir, then its datadir).
    const auto vendor =
        machine_egl_vendor({"/etc/glvnd/egl_vendor.d", "/usr/share/glvnd/egl_vendor.d"});
    std::ifstream in;
    if (vendor) in.open(*vendor, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !text.empty() && write_atomically(vendor_description, text);
  } catch (...) {
    return false;  // called from a GLib callback, which no exception may reach
  }
}

std::optional<std::filesystem::path> machine_egl_vendor(
    const std::vector<std::filesystem::path>& dirs) {
  std::optional<std::filesystem::path> first;
  for (const auto& dir : dirs) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().extension() == ".json") found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    for (const auto& file : found) {
      std::ifstream in(file, std::ios::binary);
      const auto description = channel::Json::parse(in, nullptr, false);
      if (description.is_discarded()) continue;
      const auto* path = description.contains("ICD") && description["ICD"].is_object() &&
                                 description["ICD"].contains("library_path")
                             ? &description["ICD"]["library_path"]
                             : nullptr;
      if (!path || !path->is_string()) continue;
      if (path->get<std::string>().find("mesa") != std::string::npos) return file;
      if (!first) first = file;
    }
  }
  return first;
}

std::string egl_vendor_description(const std::filesystem::path& library) {
  return channel::json_text(
             {{"file_format_version", "1.0.0"}, {"ICD", {{"library_path", library.string()}}}}) +
         "\n";
}

}  // namespace kelvra::platform
