// The Windows form of the whole-file writes and reads (file_io_windows.cpp).

// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/file_io.hpp"
#include "support/file_contents.hpp"
#include "support/temp_dir.hpp"
#include "text/utf8_path.hpp"

namespace kelvra::app {
namespace {

namespace fs = std::filesystem;
using test_support::names_in;
using test_support::read_file;
using test_support::system_error_text;
using test_support::write_file;

TEST(WriteFileAtomically, WritesNewFilesAndReplacesOldOnesLeavingNothingElse) {
  test_support::TempDir dir;
  // A name beyond Latin-1, which no ANSI code page of Western Windows holds.
  const fs::path target = dir.path() / text::utf8_to_path("kelvra-\xe2\x82\xac-2026.csv");
  const std::string content = std::string("a,\"b\"\r\n\xc3\xa9\0z", 12) + std::string(200000, 'x');
  ASSERT_TRUE(write_file_atomically(target, "old"));
  const auto replaced = write_file_atomically(target, content);
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_EQ(read_file(target), content);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"kelvra-\xe2\x82\xac-2026.csv"});
  // The temporary file was hidden; the saved one is an ordinary document.
  EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(WriteFileAtomically, FailuresLeaveTheFolderAsItWas) {
  test_support::TempDir dir;
  const fs::path kept = dir.path() / "kept.json";
  write_file(kept, "before");

  auto refused = write_file_atomically(kept, "after", /*replace=*/false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "could not save kept.json: a file of that name exists already");

  auto no_folder = write_file_atomically(dir.path() / "missing" / "x.csv", "data");
  ASSERT_FALSE(no_folder);
  EXPECT_TRUE(no_folder.error().starts_with("could not save x.csv: cannot create a file in "))
      << no_folder.error();

  // A read-only target cannot be replaced; it keeps what it had.
  const fs::path locked = dir.path() / "locked.json";
  write_file(locked, "kept");
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  auto read_only = write_file_atomically(locked, "lost");
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_FALSE(read_only);
  EXPECT_TRUE(read_only.error().starts_with("could not save locked.json: ")) << read_only.error();
  EXPECT_EQ(read_file(locked), "kept");

  EXPECT_EQ(read_file(kept), "before");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"kept.json", "locked.json"}));
}

// Stand-ins for ReplaceFileW that fail the way Windows documents, leaving the files as it
// would. The handles they open keep a file from being moved until the case is over.
std::vector<HANDLE> held;
bool backup_named = false;

void hold(const wchar_t* path) {
  held.push_back(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
}

int fails_before_moving(const wchar_t*, const wchar_t*, const wchar_t* backup) {
  backup_named = backup != nullptr;
  SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
  return 0;
}

// The old file has gone to the backup name; the new one stays under the temporary one.
int fails_after_moving_aside(const wchar_t* replaced, const wchar_t*, const wchar_t* backup) {
  backup_named = backup != nullptr;
  if (backup) MoveFileW(replaced, backup);
  SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
  return 0;
}

int fails_with_new_file_stuck(const wchar_t* replaced, const wchar_t* replacement,
                              const wchar_t* backup) {
  const int answer = fails_after_moving_aside(replaced, replacement, backup);
  hold(replacement);
  SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
  return answer;
}

int fails_with_both_stuck(const wchar_t* replaced, const wchar_t* replacement,
                          const wchar_t* backup) {
  const int answer = fails_with_new_file_stuck(replaced, replacement, backup);
  if (backup) hold(backup);
  SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
  return answer;
}

TEST(WriteFileAtomically, AFailedReplaceAlwaysLeavesTheOldFileOrTheNewOne) {
  struct Case {
    const char* what;
    ReplaceFile replace;
    bool saved;
    const char* content;      // of the target
    std::size_t other_files;  // beside it: what could be neither moved nor deleted
  };
  const Case cases[] = {
      {"refused before anything moved", fails_before_moving, false, "old", 0},
      {"the old file moved aside", fails_after_moving_aside, true, "new", 0},
      {"the new file cannot be moved", fails_with_new_file_stuck, false, "old", 1},
      {"neither can be moved", fails_with_both_stuck, false, nullptr, 2},
  };
  for (const Case& c : cases) {
    test_support::TempDir dir;
    const fs::path target = dir.path() / "export.json";
    write_file(target, "old");
    backup_named = false;
    const auto written = write_file_atomically(target, "new", true, c.replace);
    for (HANDLE handle : held) CloseHandle(handle);
    held.clear();
    EXPECT_TRUE(backup_named) << c.what;
    EXPECT_EQ(static_cast<bool>(written), c.saved) << c.what;
    const auto names = names_in(dir.path());
    if (c.content) {
      EXPECT_EQ(read_file(target), c.content) << c.what;
      EXPECT_EQ(names.size(), 1 + c.other_files) << c.what;
    } else {
      // Nothing under the target's name, and the error says where the old and the new are.
      ASSERT_FALSE(written);
      ASSERT_EQ(names.size(), c.other_files) << c.what;
      std::vector<std::string> contents;
      for (const auto& name : names) {
        EXPECT_NE(written.error().find(name), std::string::npos) << written.error();
        contents.push_back(read_file(dir.path() / text::utf8_to_path(name)));
      }
      std::sort(contents.begin(), contents.end());
      EXPECT_EQ(contents, (std::vector<std::string>{"new", "old"})) << c.what;
    }
    if (!c.saved) {
      ASSERT_FALSE(written);
      EXPECT_TRUE(written.error().starts_with("could not save export.json: ")) << written.error();
    }
  }
}

TEST(ReadWholeFile, ReadsUpToTheLimitAndRefusesTheRest) {
  test_support::TempDir dir;
  const fs::path file = dir.path() / "backup.json";
  write_file(file, std::string(1000, 'a'));
  fs::create_directory(dir.path() / "folder.json");
  struct Case {
    fs::path path;
    std::size_t limit;
    std::string error;  // empty: read
  };
  const Case cases[] = {
      {file, 1000, ""},
      {file, 999, "could not read backup.json: larger than 999 bytes"},
      {dir.path() / "none.json", 1000,
       "could not read none.json: " + system_error_text(ERROR_FILE_NOT_FOUND)},
      {dir.path() / "folder.json", 1000, "could not read folder.json: not a regular file"},
  };
  for (const auto& c : cases) {
    auto got = read_whole_file(c.path, c.limit);
    if (c.error.empty()) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(got.value(), std::string(1000, 'a'));
    } else {
      ASSERT_FALSE(got) << c.path;
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace kelvra::app
