/*
 * Checks the per-user config and data folders on Windows: where they lie, that environment
 * variables do not move them, and that an identifier survives as Unicode. Changes to the
 * environment go through a scoped guard, so later tests in the process see the old values.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/paths.hpp"
#include "text/utf8_path.hpp"

namespace kelvra::app {
namespace {

TEST(Paths, AreTheKnownFoldersOfTheUser) {
  const auto config = config_dir();
  const auto data = data_dir();
  ASSERT_TRUE(config && data);
  EXPECT_TRUE(config->is_absolute()) << *config;
  EXPECT_TRUE(data->is_absolute()) << *data;
  EXPECT_EQ(config->filename(), "app.kelvra.Kelvra");
  EXPECT_EQ(data->filename(), "app.kelvra.Kelvra");
  // The database roams with the user; the web view's data stays on this machine.
  EXPECT_EQ(config->parent_path().filename(), "Roaming");
  EXPECT_EQ(data->parent_path().filename(), "Local");
  EXPECT_EQ(config->parent_path().parent_path(), data->parent_path().parent_path());
  EXPECT_TRUE(std::filesystem::is_directory(config->parent_path()));
  EXPECT_TRUE(std::filesystem::is_directory(data->parent_path()));
}

// Sets an environment variable for one scope; an empty value removes it.
class ScopedEnv {
 public:
  // The old value is copied before the variable changes, because the pointer from getenv may not
  // stay valid. The name is kept only as a pointer and must outlive the guard, as a literal does.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    _putenv_s(name, value);
  }
  // A variable that was unset leaves old_ empty, and writing an empty value removes it again.
  ~ScopedEnv() { _putenv_s(name_, old_.c_str()); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
};

TEST(Paths, IgnoreTheEnvironmentsCopies) {
  // Taken before the variables change, as the values to compare with.
  const auto config = config_dir();
  const auto data = data_dir();
  for (const char* value : {"C:\\elsewhere", ""}) {
    SCOPED_TRACE(value);
    ScopedEnv roaming("APPDATA", value);
    ScopedEnv local("LOCALAPPDATA", value);
    EXPECT_EQ(config_dir(), config);
    EXPECT_EQ(data_dir(), data);
  }
}

TEST(Paths, KeepAnIdentifierOutsideTheAnsiCodePage) {
  // Sequences of two, three and four UTF-8 bytes; the last needs a surrogate pair in a Windows
  // path.
  const std::string identifier = "app.kelvra.\xCE\xBA\xE6\x97\xA5\xF0\x9F\x8D\x85";
  const auto config = config_dir(identifier);
  ASSERT_TRUE(config);
  EXPECT_EQ(text::path_to_utf8(config->filename()), identifier);
}

}  // namespace
}  // namespace kelvra::app
