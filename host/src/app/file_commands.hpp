#pragma once
// The host's file commands: the page hands over what to save, or asks for a file's text, and the
// user picks the file in the desktop's own chooser. The page never names a path.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/file_dialog.hpp"
#include "channel/outcome.hpp"

namespace kelvra::app {

// Largest file openFile reads: a backup of 100,000 tasks is about 25 MiB.
inline constexpr std::size_t kMaxOpenedFileBytes = 64 * 1024 * 1024;

// Where the reading and writing happens, off the main thread: runs `work` later on another thread,
// or `cancel` in its place when it never will (the host is closing). main.cpp hands in a worker
// pool (sql/worker_pool.hpp) that it stops at exit, so a save under way finishes and one still
// waiting is failed with its file untouched.
using Offload = std::function<void(std::function<void()> work, std::function<void()> cancel)>;

// saveFile {title, suggestedName, files: [{label, extension, content}]}: shows the save dialog
// with one file type per entry and writes the picked type's content to the picked file, through
// a temporary file and a rename. Answers {"saved": true, "name": <file name>}, or
// {"saved": false} when the user cancels; fails with one line when the file cannot be written.
void save_file(const channel::Json& message, const FileChooser& chooser, const Offload& offload,
               channel::Reply reply);

// openFile {title, types: [{label, extension}]}: shows the open dialog and answers
// {"opened": true, "name": <file name>, "content": <text>}, or {"opened": false} when the user
// cancels; fails when the file is not UTF-8 text of at most kMaxOpenedFileBytes.
void open_file(const channel::Json& message, const FileChooser& chooser, const Offload& offload,
               channel::Reply reply);

// Which type to write, and where: the picked name's own extension when it is one of `types`;
// otherwise the type selected in the chooser (the first when it does not say), with its
// extension added to the name.
struct SaveTarget {
  std::size_t type = 0;
  std::filesystem::path path;
  bool extension_added = false;
};
SaveTarget save_target(const ChosenFile& chosen, const std::vector<FileType>& types);

}  // namespace kelvra::app
