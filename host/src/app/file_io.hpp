#pragma once
// Whole-file writes and reads for files the user picked in a file dialog.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "text/result.hpp"

namespace kelvra::app {

// Writes `content` to a new hidden file in `target`'s folder, flushes it to disk and renames it
// over `target`, so `target` is either as it was or holds all of `content`, never a part. On any
// failure the temporary file is removed and the error says what went wrong, naming the file;
// should Windows leave neither file under the target's name, both are kept and the error says
// under which names.
// Without `replace`, an existing `target` is left alone and the write fails.
text::Status write_file_atomically(const std::filesystem::path& target, std::string_view content,
                                   bool replace = true);

#ifdef _WIN32
// What puts the finished temporary file in the place of an existing target: ReplaceFileW with
// these names, nonzero on success and the reason in GetLastError otherwise. Tests hand in one
// that fails as Windows can.
using ReplaceFile = int (*)(const wchar_t* replaced, const wchar_t* replacement,
                            const wchar_t* backup);
text::Status write_file_atomically(const std::filesystem::path& target, std::string_view content,
                                   bool replace, ReplaceFile replace_file);
#endif

// The whole of the regular file at `path` when it holds at most `max_bytes` bytes.
text::Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace kelvra::app
