#include "app/autostart.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.hpp"

namespace kelvra::app {
namespace {

using channel::Json;

std::string exec_line(const std::string& path) {
  const auto entry = autostart_entry(HostConfig{}, path);
  if (!entry) return "error: " + entry.error();
  std::istringstream lines(entry.value());
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Exec=", 0) == 0) return line;
  return "no Exec line";
}

TEST(AutostartEntry, StartsThisProgramByItsIconAndName) {
  const auto entry = autostart_entry(HostConfig{}, "/usr/bin/kelvra");
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry.value(),
            "[Desktop Entry]\nType=Application\nName=Kelvra\nExec=/usr/bin/kelvra\n"
            "Icon=app.kelvra.Kelvra\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
}

TEST(AutostartEntry, QuotesAndEscapesThePathAsTheExecKeyRequires) {
  struct Case {
    const char* path;
    const char* exec;
  };
  const Case cases[] = {
      {"/opt/kelvra/kelvra", "Exec=/opt/kelvra/kelvra"},
      {"/home/a b/kelvra", "Exec=\"/home/a b/kelvra\""},
      {"/home/$HOME/k\"v", "Exec=\"/home/\\\\$HOME/k\\\\\"v\""},
      {"/home/back\\slash", "Exec=\"/home/back\\\\\\\\slash\""},
      {"/home/100%/kelvra", "Exec=/home/100%%/kelvra"},
      {"/home/caf\xc3\xa9/kelvra", "Exec=/home/caf\xc3\xa9/kelvra"},
      {"kelvra", "error: the program's path is not known"},
      {"/home/line\nbreak", "error: the program's path holds a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(exec_line(c.path), c.exec);
  }
}

TEST(AutostartEntry, AnInstalledProgramStartsFromPathAndHiddenAddsTheOption) {
  struct Case {
    AutostartCommand command;
    const char* lines;
  };
  const Case cases[] = {
      {{.installed = true}, "TryExec=kelvra\nExec=kelvra\n"},
      {{.installed = true, .hidden = true}, "TryExec=kelvra\nExec=kelvra --hidden\n"},
      {{.hidden = true}, "Exec=\"/home/a b/kelvra\" --hidden\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const auto entry = autostart_entry(HostConfig{}, "/home/a b/kelvra", c.command);
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_NE(
        entry.value().find(std::string("Name=Kelvra\n") + c.lines + "Icon=app.kelvra.Kelvra\n"),
        std::string::npos)
        << entry.value();
  }
}

TEST(InstalledProgram, OnlyTheProgramBesideItsDesktopEntryInADataFolder) {
  test_support::TempDir root;
  const auto prefix = root.path() / "usr";
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(prefix / "share" / "applications");
  std::ofstream(prefix / "bin" / "kelvra") << "program";
  std::ofstream(prefix / "share" / "applications" / "app.kelvra.Kelvra.desktop") << "entry";
  std::filesystem::create_directories(root.path() / "build");
  std::ofstream(root.path() / "build" / "kelvra") << "program";
  const std::string share = (prefix / "share").string();
  const auto installed = prefix / "bin" / "kelvra";

  EXPECT_TRUE(installed_program(installed, "app.kelvra.Kelvra", share));
  EXPECT_TRUE(installed_program(installed, "app.kelvra.Kelvra", "/nowhere:" + share + "/"));
  // A build folder's program, a data folder without the entry, an entry of another program,
  // relative folders and no folders at all.
  EXPECT_FALSE(installed_program(root.path() / "build" / "kelvra", "app.kelvra.Kelvra", share));
  EXPECT_FALSE(installed_program(installed, "app.kelvra.Kelvra", "/usr/share/nothing-here"));
  EXPECT_FALSE(installed_program(installed, "org.other.App", share));
  EXPECT_FALSE(installed_program(installed, "app.kelvra.Kelvra", "usr/share"));
  EXPECT_FALSE(installed_program(installed, "app.kelvra.Kelvra", ""));
  EXPECT_FALSE(installed_program("", "app.kelvra.Kelvra", share));
}

TEST(StartAtLogin, WritesAndRemovesTheEntryAndReportsIt) {
  test_support::TempDir home;
  const AutostartPlace place{home.path() / "config" / "autostart" / "app.kelvra.Kelvra.desktop",
                             "/usr/bin/kelvra"};
  EXPECT_EQ(start_at_login(place).value, false);

  auto out = set_start_at_login({{"enabled", true}}, HostConfig{}, place);
  ASSERT_TRUE(out.ok) << out.value;
  EXPECT_EQ(start_at_login(place).value, true);
  std::ifstream file(place.entry);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), autostart_entry(HostConfig{}, "/usr/bin/kelvra").value());

  // Turning it on twice rewrites the entry; off twice finds nothing the second time.
  EXPECT_TRUE(set_start_at_login({{"enabled", true}}, HostConfig{}, place).ok);
  EXPECT_TRUE(set_start_at_login({{"enabled", false}}, HostConfig{}, place).ok);
  EXPECT_FALSE(std::filesystem::exists(place.entry));
  EXPECT_TRUE(set_start_at_login({{"enabled", false}}, HostConfig{}, place).ok);
  EXPECT_EQ(start_at_login(place).value, false);
}

TEST(StartAtLogin, FailuresSayWhyAndLeaveNothingBehind) {
  test_support::TempDir home;
  const auto entry = home.path() / "autostart" / "app.kelvra.Kelvra.desktop";
  EXPECT_EQ(set_start_at_login({}, HostConfig{}, {entry, "/usr/bin/kelvra"}).value,
            "invalid args `enabled` for command `setStartAtLogin`: missing required key enabled");
  EXPECT_EQ(set_start_at_login({{"enabled", true}}, HostConfig{}, {{}, "/usr/bin/kelvra"}).value,
            "no config folder: neither XDG_CONFIG_HOME nor a home folder is known");
  EXPECT_EQ(set_start_at_login({{"enabled", true}}, HostConfig{}, {entry, ""}).value,
            "the program's path is not known");
  EXPECT_FALSE(std::filesystem::exists(entry));

  // A file where the autostart folder should be.
  std::ofstream(home.path() / "blocked").put('x');
  const auto blocked = home.path() / "blocked" / "app.kelvra.Kelvra.desktop";
  const auto out =
      set_start_at_login({{"enabled", true}}, HostConfig{}, {blocked, "/usr/bin/kelvra"});
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.value.get<std::string>().find("blocked"), std::string::npos) << out.value;
}

}  // namespace
}  // namespace kelvra::app
