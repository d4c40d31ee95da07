#include "text/utf8_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace kelvra::text {
namespace {

// Names outside any one ANSI code page: Latin, Greek, CJK and a character beyond the BMP (a
// UTF-16 surrogate pair on Windows).
const char* const kNames[] = {"plain.db", "caf\xC3\xA9 \xCE\xB1\xCE\xB2.db",
                              "\xE6\x97\xA5\xE8\xA8\x98", "\xF0\x9F\x8D\x85 tomato"};

TEST(Utf8Path, NamesSurviveARoundTripThroughTheFileSystem) {
  const test_support::TempDir dir;
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const auto file = dir.path() / utf8_to_path(name);
    std::ofstream(file) << "x";
    ASSERT_TRUE(std::filesystem::exists(file));
    bool listed = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      listed = listed || path_to_utf8(entry.path().filename()) == name;
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(path_to_utf8(utf8_to_path(name)), name);
  }
}

TEST(Utf8Path, GenericFormSeparatesWithSlashes) {
  const auto path = utf8_to_path("a") / utf8_to_path("\xC3\xA9") / utf8_to_path("c.db");
  EXPECT_EQ(generic_path_to_utf8(path), "a/\xC3\xA9/c.db");
}

}  // namespace
}  // namespace kelvra::text
