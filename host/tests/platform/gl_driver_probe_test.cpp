/*
 * Runs GlDriverProbe against small shell scripts in a temporary directory and checks which driver
 * name comes back. A probe is started with a path and then waited on with a time limit, which
 * gives the name or nullopt. The scripts run as real child processes, so a helper that overstays
 * and files that cannot run are covered too.
 */
#include "platform/gtk/gl_driver_probe.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace kelvra::platform {
namespace {

using namespace std::chrono_literals;

// A stand-in helper: a shell script with `body` as its work.
std::filesystem::path helper(const test_support::TempDir& dir, const std::string& name,
                             const std::string& body) {
  const auto path = dir.path() / name;
  // The stream is a temporary, so the script is written out and closed when this statement ends;
  // running a file still open for writing can fail.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
  return path;
}

TEST(GlDriverProbe, ReadsTheHelpersFirstLineAndNothingElse) {
  struct Case {
    const char* body;
    std::optional<std::string> driver;
  };
  const Case cases[] = {
      {"echo swrast", "swrast"},
      {"printf 'iris\\nmore\\n'", "iris"},
      {"printf iris", std::nullopt},              // cut short: no end of line
      {"echo; echo iris", std::nullopt},          // an empty first line
      {"exit 1", std::nullopt},                   // EGL could not say
      {"echo swrast >&2; exit 1", std::nullopt},  // what it writes elsewhere is not read
  };
  const test_support::TempDir dir;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    GlDriverProbe probe;
    probe.start(helper(dir, "helper" + std::to_string(i), cases[i].body));
    ASSERT_TRUE(probe.started()) << cases[i].body;
    EXPECT_EQ(probe.wait(5s), cases[i].driver) << cases[i].body;
    EXPECT_FALSE(probe.started());
  }
}

TEST(GlDriverProbe, EndsAHelperThatTakesTooLongAndLeavesNoChildBehind) {
  const test_support::TempDir dir;
  GlDriverProbe probe;
  // With exec the sleep replaces the shell, so there is one process to end and no grandchild
  // sleeping on.
  probe.start(helper(dir, "slow", "exec sleep 30"));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(probe.wait(200ms), std::nullopt);
  // Ten seconds leaves a slow machine room, yet stays far below the 30 s the helper would take by
  // itself.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // reaped: no child of this process is left
}

TEST(GlDriverProbe, StartsNothingWithoutAHelper) {
  const test_support::TempDir dir;
  GlDriverProbe missing;
  missing.start(dir.path() / "absent");
  EXPECT_FALSE(missing.started());
  EXPECT_EQ(missing.wait(1s), std::nullopt);

  GlDriverProbe not_a_program;
  std::ofstream(dir.path() / "plain") << "iris\n";
  // The file exists but has no execute permission.
  not_a_program.start(dir.path() / "plain");
  EXPECT_FALSE(not_a_program.started());
}

}  // namespace
}  // namespace kelvra::platform
