#include "app/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/file_contents.hpp"
#include "support/read_only_dir.hpp"
#include "support/temp_dir.hpp"

namespace kelvra::app {
namespace {

namespace fs = std::filesystem;
using test_support::names_in;
using test_support::read_file;
using test_support::write_file;

TEST(WriteFileAtomically, WritesNewFilesAndReplacesOldOnesLeavingNothingElse) {
  test_support::TempDir dir;
  const fs::path target = dir.path() / "kelvra-2026-01-02.csv";
  const std::string content = std::string("a,\"b\"\r\n\xc3\xa9\0z", 12) + std::string(200000, 'x');
  ASSERT_TRUE(write_file_atomically(target, "old"));
  ASSERT_TRUE(write_file_atomically(target, content));
  EXPECT_EQ(read_file(target), content);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"kelvra-2026-01-02.csv"});
}

TEST(WriteFileAtomically, SavedFilesGetTheUsualModeNarrowedByTheUmask) {
  using P = fs::perms;
  const struct {
    mode_t umask;
    fs::perms mode;
  } cases[] = {
      {022, P::owner_read | P::owner_write | P::group_read | P::others_read},
      {002, P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read},
      {077, P::owner_read | P::owner_write},
  };
  for (const auto& c : cases) {
    test_support::TempDir dir;
    const mode_t before = ::umask(c.umask);
    const auto written = write_file_atomically(dir.path() / "a.csv", "x");
    const mode_t during = ::umask(before);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::status(dir.path() / "a.csv").permissions(), c.mode) << std::oct << c.umask;
    EXPECT_EQ(during, c.umask) << "the writer left the process's umask changed";
  }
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

  EXPECT_EQ(read_file(kept), "before");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"kept.json"});
}

TEST(WriteFileAtomically, ReadOnlyFolderFailsWithTheReasonAndNoFile) {
  test_support::TempDir dir;
  const fs::path folder = dir.path() / "locked";
  fs::create_directory(folder);
  test_support::ReadOnlyDir locked(folder);
  // Some accounts, such as root, can write despite a folder's mode, and then the failure under
  // test cannot be provoked.
  if (!locked.in_effect()) GTEST_SKIP() << "no way to make a read-only folder here";
  auto result = write_file_atomically(folder / "out.csv", "data");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("could not save out.csv: cannot create a file in "))
      << result.error();
  EXPECT_TRUE(names_in(folder).empty());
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
      {dir.path() / "none.json", 1000, "could not read none.json: No such file or directory"},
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
