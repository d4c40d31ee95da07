#pragma once
// What prepare_process (platform/run.hpp) decided about the process's environment, for the code
// that acts on it later: the web view's rendering and the way back to the machine's own GL for the
// web processes, WebKit's sandbox and the programs this process starts.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::platform {

struct ProcessRendering {
  bool prepared = false;  // prepare_process has run
  // Every page is drawn on the CPU: there is no GPU, or its GL driver is the software rasteriser.
  bool cpu_only = false;
  // This process and the web processes it starts see only the EGL vendor that has no GL.
  bool null_gl = false;
  // With null_gl: the folders of the vendor's description and of its library, which WebKit's
  // sandbox is shown read-only.
  std::vector<std::filesystem::path> null_gl_dirs;
};

const ProcessRendering& process_rendering();

// Points the web processes started from now on at the machine's own EGL vendor instead of the
// null one. Does it once; false when the null vendor is not in use, was already given up, or no
// vendor of the machine's is found.
bool use_machine_gl_for_web_processes() noexcept;

// The machine's EGL vendor description that libglvnd would try first for a display without a
// GPU: the first one in `dirs` (in libglvnd's order of folders and names) that names Mesa's
// library, else the first one. nullopt when there is none.
std::optional<std::filesystem::path> machine_egl_vendor(
    const std::vector<std::filesystem::path>& dirs);

// Removes from `dir` the files named `prefix`<pid>.<anything> (egl-vendor-<pid>.json and the .new
// beside one, empty-bus-<pid>.socket) of processes that no longer run: one that crashed or was
// killed left its own behind. Those of running processes, another instance's among them, and
// every other file stay.
void remove_files_of_ended_processes(const std::filesystem::path& dir, std::string_view prefix);

// The libglvnd vendor description (JSON) that loads `library`.
std::string egl_vendor_description(const std::filesystem::path& library);

// A variable this process changed for itself and the web processes it starts, with the value the
// session had given it (nullopt: none).
struct EnvironmentChange {
  std::string name;
  std::optional<std::string> before;
};

// Every variable changed so far, in the order of the first change of each. Programs this process
// starts for the user (the browser for a link) get them back as they were.
const std::vector<EnvironmentChange>& environment_changes();

// The session bus as the user's session gave it to this process, whether it came as
// DBUS_SESSION_BUS_ADDRESS or as the socket in $XDG_RUNTIME_DIR; empty when there is none.
// Programs this process starts get it as their DBUS_SESSION_BUS_ADDRESS.
const std::string& session_bus_address();

// Whether WebKit's web processes run in its bubblewrap sandbox (bwrap ran here).
bool web_sandbox_enabled();

class EmptyBus;
// The bus the web processes were given in place of the session's, which this process serves;
// null where they were not (no session bus, or none in the file system).
EmptyBus* empty_bus_of_web_processes();

}  // namespace kelvra::platform
