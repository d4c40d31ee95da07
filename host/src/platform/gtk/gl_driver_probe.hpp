#pragma once
// Asks which GL driver the web view would composite with, while the window is being set up, by
// running the small helper program that prints its name (platform/gtk/gl_driver.hpp). Loading a
// driver maps tens of MiB that a process never gives back; the helper takes them with it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra::platform {

// Where the program's helper file `name` is: beside the running program (a build tree), or in
// libexec/kelvra beside the bin folder that holds it (an installation).
std::filesystem::path helper_file(std::string_view name);
std::filesystem::path gl_driver_helper();

class GlDriverProbe {
 public:
  GlDriverProbe() = default;
  GlDriverProbe(const GlDriverProbe&) = delete;
  GlDriverProbe& operator=(const GlDriverProbe&) = delete;
  ~GlDriverProbe();

  // Starts `helper`; starts nothing where it is missing or cannot run.
  void start(const std::filesystem::path& helper);
  bool started() const { return child_ > 0; }
  // The driver's name; nullopt when the helper could not say, did not start, or took longer than
  // `limit` (it is then ended).
  std::optional<std::string> wait(std::chrono::milliseconds limit);

 private:
  pid_t child_ = -1;
  int answer_ = -1;  // the helper's standard output
};

}  // namespace kelvra::platform
