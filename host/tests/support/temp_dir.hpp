#pragma once
// A fresh directory for one test, removed with everything in it when the test is done.

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kelvra::test_support {

class TempDir {
 public:
  // mkdtemp is POSIX only; create_directory fails on a name that exists, which makes a random
  // name as safe as mkdtemp's.
  TempDir() {
    const auto base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto candidate = base / ("kelvra-test-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot create a directory under " + base.string());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kelvra::test_support
