#pragma once
// Makes a folder refuse new files for the length of a test, also for root (who ignores modes):
// the immutable attribute where the file system has it, otherwise the folder's mode.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace kelvra::test_support {

class ReadOnlyDir {
 public:
  explicit ReadOnlyDir(const std::filesystem::path& dir) : dir_(dir) {
    if (set_flags(FS_IMMUTABLE_FL, true)) {
      immutable_ = true;
    } else if (::geteuid() != 0) {
      moded_ = ::chmod(dir_.c_str(), 0555) == 0;
    }
  }
  ~ReadOnlyDir() {
    if (immutable_) set_flags(FS_IMMUTABLE_FL, false);
    if (moded_) ::chmod(dir_.c_str(), 0755);
  }
  ReadOnlyDir(const ReadOnlyDir&) = delete;
  ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;

  // False when neither way works here; the test should then be skipped.
  bool in_effect() const { return immutable_ || moded_; }

 private:
  bool set_flags(int flag, bool on) {
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | flag) : (flags & ~flag);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  }

  std::filesystem::path dir_;
  bool immutable_ = false;
  bool moded_ = false;
};

}  // namespace kelvra::test_support
