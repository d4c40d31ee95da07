/*
 * Checks how the config and data folders are derived from XDG_CONFIG_HOME, XDG_DATA_HOME and HOME.
 * Each test sets the variables it depends on through a scoped guard, which puts the previous state
 * back when the scope ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/paths.hpp"

namespace kelvra::app {
namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  // A null value unsets the variable, while "" sets it to an empty string; the cases below need
  // both. The old value is copied first, since setenv may invalidate the pointer from getenv.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  // Empty optional means the variable was unset, which must be restored differently from an empty
  // string.
  std::optional<std::string> old_;
};

TEST(Paths, FollowTheXdgBaseDirectoryRules) {
  struct Case {
    const char* xdg;  // value of both XDG variables; nullptr = unset
    const char* config;
    const char* data;
  };
  // An empty or relative value counts as unset, and the default under HOME applies.
  const Case cases[] = {
      {nullptr, "/home/ada/.config/app.kelvra.Kelvra", "/home/ada/.local/share/app.kelvra.Kelvra"},
      {"", "/home/ada/.config/app.kelvra.Kelvra", "/home/ada/.local/share/app.kelvra.Kelvra"},
      {"relative/dir", "/home/ada/.config/app.kelvra.Kelvra",
       "/home/ada/.local/share/app.kelvra.Kelvra"},
      {"/srv/xdg", "/srv/xdg/app.kelvra.Kelvra", "/srv/xdg/app.kelvra.Kelvra"},
  };
  ScopedEnv home("HOME", "/home/ada");
  for (const auto& c : cases) {
    ScopedEnv config("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv data("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(config_dir(), std::filesystem::path(c.config)) << (c.xdg ? c.xdg : "unset");
    EXPECT_EQ(data_dir(), std::filesystem::path(c.data)) << (c.xdg ? c.xdg : "unset");
  }
}

TEST(Paths, ConfigAndDataFollowTheirOwnVariables) {
  // Two different values reveal a mix-up of the variables, which the table above cannot, as it
  // gives both the same one.
  ScopedEnv config("XDG_CONFIG_HOME", "/c");
  ScopedEnv data("XDG_DATA_HOME", "/d");
  EXPECT_EQ(config_dir(), std::filesystem::path("/c/app.kelvra.Kelvra"));
  EXPECT_EQ(data_dir(), std::filesystem::path("/d/app.kelvra.Kelvra"));
}

TEST(Paths, WithoutHomeTheAccountsHomeDirectoryIsUsed) {
  ScopedEnv home("HOME", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  const auto dir = config_dir();
  ASSERT_TRUE(dir.has_value());
  // The account's home varies by machine, so only the shape of the path is checked.
  EXPECT_TRUE(dir->is_absolute());
  EXPECT_EQ(dir->filename(), "app.kelvra.Kelvra");
  EXPECT_EQ(dir->parent_path().filename(), ".config");
}

}  // namespace
}  // namespace kelvra::app
