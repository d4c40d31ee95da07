#include "app/file_io.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

namespace kelvra::app {
namespace {

std::string reason(int error) { return std::strerror(error); }

// Closes the descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // close() reports write-back errors some file systems only find then.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Six characters from the same alphabet mkstemp uses.
std::string random_suffix(std::random_device& random) {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kAlphabet[pick(random)];
  return suffix;
}

}  // namespace

text::Status write_file_atomically(const std::filesystem::path& target, std::string_view content,
                                   bool replace) {
  const std::string name = target.filename().string();
  const auto fail = [&](const std::string& why) {
    return text::Error{"could not save " + name + ": " + why};
  };
  if (name.empty()) return fail("no file name");
  const std::filesystem::path folder = target.parent_path();
  // Hidden, and named after the target, so a file left by a crash says what it was for. Made with
  // the mode of an ordinary document, which the kernel narrows by the process's umask: reading the
  // umask means setting it, which would race every other thread creating files meanwhile.
  std::string temp;
  int opened = -1;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = (folder / ("." + name + "." + random_suffix(random))).string();
    opened = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (opened >= 0 || errno != EEXIST) break;
  }
  Fd fd(opened);
  if (fd.get() < 0)
    return fail("cannot create a file in " + folder.string() + ": " + reason(errno));
  const auto abandon = [&](int error) {
    ::unlink(temp.c_str());
    return fail(reason(error));
  };
  if (!write_all(fd.get(), content)) return abandon(errno);
  if (::fsync(fd.get()) != 0) return abandon(errno);
  if (fd.close() != 0) return abandon(errno);
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(),
                  replace ? 0 : RENAME_NOREPLACE) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(error == EEXIST ? "a file of that name exists already" : reason(error));
  }
  // The rename itself survives a power cut only once the folder is on disk too. The file is
  // complete either way, so a folder that cannot be synced is not a failure.
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return text::done();
}

text::Result<std::string> read_whole_file(const std::filesystem::path& path,
                                          std::size_t max_bytes) {
  const std::string name = path.filename().string();
  const auto fail = [&](const std::string& why) {
    return text::Error{"could not read " + name + ": " + why};
  };
  // Non-blocking so that a FIFO given as the file fails below instead of waiting for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return fail(reason(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(reason(errno));
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  const auto too_large = [&] {
    constexpr std::size_t kMiB = 1024 * 1024;
    return fail("larger than " + (max_bytes % kMiB == 0 ? std::to_string(max_bytes / kMiB) + " MiB"
                                                        : std::to_string(max_bytes) + " bytes"));
  };
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return too_large();
  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  // The size is checked again as the bytes come: a file may grow while it is read.
  char buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(reason(errno));
    }
    if (got == 0) break;
    if (content.size() + static_cast<std::size_t>(got) > max_bytes) return too_large();
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

}  // namespace kelvra::app
