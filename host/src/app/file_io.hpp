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
// failure the temporary file is removed and the error says what went wrong, naming the file.
// Without `replace`, an existing `target` is left alone and the write fails.
text::Status write_file_atomically(const std::filesystem::path& target, std::string_view content,
                                   bool replace = true);

// The whole of the regular file at `path` when it holds at most `max_bytes` bytes.
text::Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace kelvra::app
