#pragma once
// The desktop's own file chooser, as the host's file commands see it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "text/result.hpp"

namespace kelvra::app {

struct FileType {
  std::string label;      // shown in the chooser's type list, e.g. "CSV spreadsheet"
  std::string extension;  // without the dot, e.g. "csv"
};

struct FileDialog {
  enum class Kind { kSave, kOpen };
  Kind kind = Kind::kSave;
  std::string title;
  std::string suggested_name;  // save only: a plain file name
  std::vector<FileType> types;
};

// The user picked a file; `type` is the index of the file type selected in the chooser, when it
// says.
struct ChosenFile {
  std::filesystem::path path;
  std::optional<std::size_t> type;
};
struct Cancelled {};
using ChooserAnswer = std::variant<ChosenFile, Cancelled, text::Error>;

// Shows `dialog` and calls the callback exactly once with what the user did, on the main thread.
// Empty when the host has no desktop to ask.
using FileChooser =
    std::function<void(const FileDialog& dialog, std::function<void(ChooserAnswer)> done)>;

}  // namespace kelvra::app
