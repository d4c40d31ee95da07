#include "app/file_commands.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/file_io.hpp"
#include "channel/args.hpp"
#include "text/utf8.hpp"

namespace kelvra::app {
namespace {

using channel::Json;
using channel::Outcome;

constexpr std::size_t kMaxTitle = 100;
constexpr std::size_t kMaxLabel = 100;
constexpr std::size_t kMaxTypes = 8;
constexpr std::size_t kMaxExtension = 10;
// NAME_MAX of the usual Linux file systems, in bytes.
constexpr std::size_t kMaxFileName = 255;

// A name for the chooser's name field: one plain file name, never a path.
text::Result<std::string> file_name(const channel::Args& args, std::string_view key) {
  auto value = args.string(key);
  if (!value) return value;
  const std::string& name = value.value();
  // The explicit length 2 keeps the NUL in the search set; without it the set would end there and
  // hold the slash alone. The size limit counts bytes, not characters.
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxFileName ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string::npos ||
      !text::is_valid_utf8(name)) {
    return text::Error{args.invalid(key, "not a plain file name")};
  }
  return value;
}

// Dots are refused because save_target compares with the part after the last dot: "tar.gz" could
// not match "a.tar.gz", whose extension is "gz".
bool plain_extension(const std::string& extension) {
  return !extension.empty() && extension.size() <= kMaxExtension &&
         std::all_of(extension.begin(), extension.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// The file types of `key`; with `contents`, each entry's `content` too, in the same order.
text::Result<std::vector<FileType>> file_types(const channel::Args& args, std::string_view key,
                                               std::vector<std::string>* contents) {
  auto list = args.list(key);
  if (!list) return text::Error{list.error()};
  const Json& entries = list.value();
  if (entries.empty() || entries.size() > kMaxTypes) {
    return text::Error{
        args.invalid(key, "expected 1 to " + std::to_string(kMaxTypes) + " entries")};
  }
  std::vector<FileType> types;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The entry gets no command name because its own error texts are dropped: bad() reports
    // against the outer key and counts from 1, so a faulty entries[1] reads "entry 2 ...".
    const channel::Args entry(entries[i], "");
    const auto bad = [&](std::string_view what) {
      return text::Error{
          args.invalid(key, "entry " + std::to_string(i + 1) + " " + std::string(what))};
    };
    auto label = entry.short_text("label", kMaxLabel);
    if (!label) return bad("has no label of at most " + std::to_string(kMaxLabel) + " characters");
    auto extension = entry.string("extension");
    if (!extension || !plain_extension(extension.value())) {
      return bad("has no extension of 1 to " + std::to_string(kMaxExtension) +
                 " lower-case letters and digits");
    }
    // save_target takes the first type whose extension matches, so with a repeat the later entry
    // could not be reached by typing its extension.
    for (const FileType& earlier : types) {
      if (earlier.extension == extension.value()) return bad("repeats an extension");
    }
    // A bad entry ends the whole call, so on success (*contents)[i] belongs to types[i], and
    // save_file relies on that index.
    if (contents) {
      auto content = entry.string("content");
      if (!content) return bad("has no text content");
      contents->push_back(std::move(content).value());
    }
    types.push_back({std::move(label).value(), std::move(extension).value()});
  }
  return types;
}

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The failure of a file command that the closing host will never carry out.
std::string closing(std::string_view what, const std::filesystem::path& path) {
  return "could not " + std::string(what) + " " + path.filename().string() + ": Kelvra is closing";
}

}  // namespace

// Needs at least one type, which file_types guarantees, because the fallback indexes types[0].
// With types csv and json, "Report.CSV" gives type 0 and keeps its path; "notes.txt" with json
// selected gives type 1 and "notes.txt.json".
SaveTarget save_target(const ChosenFile& chosen, const std::vector<FileType>& types) {
  // Without the has_extension test, substr(1) would throw on a name that has no dot. A name ending
  // in a dot yields an empty text, which matches no type.
  const std::string extension = chosen.path.has_extension()
                                    ? lower_ascii(chosen.path.extension().string().substr(1))
                                    : std::string();
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (types[i].extension == extension) return {i, chosen.path, false};
  }
  const std::size_t type = chosen.type && *chosen.type < types.size() ? *chosen.type : 0;
  std::filesystem::path path = chosen.path;
  path += "." + types[type].extension;
  return {type, std::move(path), true};
}

void save_file(const Json& message, const FileChooser& chooser, const Offload& offload,
               channel::Reply reply) {
  const channel::Args args(message, "saveFile");
  auto title = args.short_text("title", kMaxTitle);
  if (!title) return reply(Outcome::failure(title.error()));
  auto name = file_name(args, "suggestedName");
  if (!name) return reply(Outcome::failure(name.error()));
  auto contents = std::make_shared<std::vector<std::string>>();
  auto types = file_types(args, "files", contents.get());
  if (!types) return reply(Outcome::failure(types.error()));
  if (!chooser) return reply(Outcome::failure("no file chooser on this desktop"));

  FileDialog dialog{FileDialog::Kind::kSave, std::move(title).value(), std::move(name).value(),
                    std::move(types).value()};
  auto done = [reply, contents, offload, types = dialog.types](ChooserAnswer answer) {
    if (std::holds_alternative<Cancelled>(answer))
      return reply(Outcome::success(Json{{"saved", false}}));
    if (auto* error = std::get_if<text::Error>(&answer))
      return reply(Outcome::failure(error->text));
    SaveTarget target = save_target(std::get<ChosenFile>(answer), types);
    // Writing and flushing tens of megabytes must not hold up the window.
    offload(
        [reply, contents, target] {
          const auto written = write_file_atomically(target.path, (*contents)[target.type],
                                                     /*replace=*/!target.extension_added);
          if (!written) return reply(Outcome::failure(written.error()));
          reply(Outcome::success(Json{{"saved", true}, {"name", target.path.filename().string()}}));
        },
        [reply, path = target.path] { reply(Outcome::failure(closing("save", path))); });
  };
  chooser(dialog, std::move(done));
}

void open_file(const Json& message, const FileChooser& chooser, const Offload& offload,
               channel::Reply reply) {
  const channel::Args args(message, "openFile");
  auto title = args.short_text("title", kMaxTitle);
  if (!title) return reply(Outcome::failure(title.error()));
  auto types = file_types(args, "types", nullptr);
  if (!types) return reply(Outcome::failure(types.error()));
  if (!chooser) return reply(Outcome::failure("no file chooser on this desktop"));

  FileDialog dialog{FileDialog::Kind::kOpen, std::move(title).value(), "",
                    std::move(types).value()};
  chooser(dialog, [reply, offload](ChooserAnswer answer) {
    if (std::holds_alternative<Cancelled>(answer))
      return reply(Outcome::success(Json{{"opened", false}}));
    if (auto* error = std::get_if<text::Error>(&answer))
      return reply(Outcome::failure(error->text));
    const std::filesystem::path path = std::get<ChosenFile>(answer).path;
    offload(
        [reply, path] {
          auto content = read_whole_file(path, kMaxOpenedFileBytes);
          if (!content) return reply(Outcome::failure(content.error()));
          const std::string name = path.filename().string();
          if (!text::is_valid_utf8(content.value()))
            return reply(Outcome::failure("could not read " + name + ": not UTF-8 text"));
          reply(Outcome::success(
              Json{{"opened", true}, {"name", name}, {"content", std::move(content).value()}}));
        },
        [reply, path] { reply(Outcome::failure(closing("read", path))); });
  });
}

}  // namespace kelvra::app
