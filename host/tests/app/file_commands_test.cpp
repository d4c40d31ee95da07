#include "app/file_commands.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

#include "sql/worker_pool.hpp"
#include "support/file_contents.hpp"
#include "support/temp_dir.hpp"

namespace kelvra::app {
namespace {

namespace fs = std::filesystem;
using channel::Json;
using channel::Outcome;
using test_support::read_file;
using namespace std::chrono_literals;

// The reading and writing goes to `pool`, as main.cpp sends it to the host's file worker.
Offload offload_to(sql::WorkerPool& pool) {
  return [&pool](std::function<void()> work, std::function<void()> cancel) {
    pool.post({.run = std::move(work), .cancel = std::move(cancel)});
  };
}

// A chooser that shows nothing and picks `path`.
FileChooser picking(fs::path path) {
  return [path](const FileDialog&, std::function<void(ChooserAnswer)> done) {
    done(ChosenFile{path, std::nullopt});
  };
}

channel::Reply answer_to(std::promise<Outcome>& answered) {
  return channel::Reply([&answered](Outcome outcome) { answered.set_value(std::move(outcome)); });
}

// Runs one command against a chooser that answers `answer` and returns what the command
// answered, with the dialog it was asked to show.
struct Run {
  Outcome outcome;
  std::optional<FileDialog> shown;
};

template <class Command>
Run run(Command command, const Json& message, std::optional<ChooserAnswer> answer) {
  std::promise<Outcome> answered;
  auto future = answered.get_future();
  std::optional<FileDialog> shown;
  FileChooser chooser = [&](const FileDialog& dialog, std::function<void(ChooserAnswer)> done) {
    shown = dialog;
    done(*answer);
  };
  sql::WorkerPool pool(1);
  command(message, chooser, offload_to(pool), answer_to(answered));
  if (future.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return {Outcome::failure("no answer"), shown};
  }
  return {future.get(), shown};
}

Json save_message(Json files = nullptr) {
  // A null `files` selects the default pair, CSV at index 0 and JSON at index 1; these are the
  // indexes that `ChosenFile` refers to.
  if (files.is_null()) {
    files =
        Json::array({{{"label", "CSV spreadsheet"}, {"extension", "csv"}, {"content", "a,b\r\n"}},
                     {{"label", "JSON backup"}, {"extension", "json"}, {"content", "{\"v\":1}"}}});
  }
  return {{"cmd", "saveFile"},
          {"title", "Export data"},
          {"suggestedName", "kelvra-2026-12-16.csv"},
          {"files", files}};
}

TEST(SaveTarget, NameExtensionWinsOtherwiseTheSelectedTypeIsAdded) {
  const std::vector<FileType> types{{"CSV", "csv"}, {"JSON", "json"}};
  struct Case {
    fs::path picked;
    std::optional<std::size_t> selected;
    std::size_t type;
    fs::path path;
  };
  // Each row holds the picked path and selected index, then the expected type and path. "a.JSON"
  // matches type 1 despite its case and the selected index 0. "a.txt" matches neither type, so
  // ".json" is appended rather than put in place of ".txt". Index 7 is past the two types and
  // falls back to 0, as no selection does.
  const Case cases[] = {
      {"/d/a.csv", 1, 0, "/d/a.csv"},      {"/d/a.JSON", 0, 1, "/d/a.JSON"},
      {"/d/a", 1, 1, "/d/a.json"},         {"/d/a", std::nullopt, 0, "/d/a.csv"},
      {"/d/a.txt", 1, 1, "/d/a.txt.json"}, {"/d/a", 7, 0, "/d/a.csv"},
  };
  for (const auto& c : cases) {
    const SaveTarget target = save_target({c.picked, c.selected}, types);
    EXPECT_EQ(target.type, c.type) << c.picked;
    EXPECT_EQ(target.path, c.path);
    EXPECT_EQ(target.extension_added, c.path != c.picked);
  }
}

TEST(SaveFile, WritesTheContentOfThePickedTypeToThePickedFile) {
  test_support::TempDir dir;
  const auto as_json = run(save_file, save_message(), ChosenFile{dir.path() / "mine", 1});
  ASSERT_TRUE(as_json.outcome.ok) << as_json.outcome.value;
  EXPECT_EQ(as_json.outcome.value, (Json{{"saved", true}, {"name", "mine.json"}}));
  EXPECT_EQ(read_file(dir.path() / "mine.json"), "{\"v\":1}");

  // The dialog offers every type under the page's labels and the suggested name.
  ASSERT_TRUE(as_json.shown);
  EXPECT_EQ(as_json.shown->kind, FileDialog::Kind::kSave);
  EXPECT_EQ(as_json.shown->title, "Export data");
  EXPECT_EQ(as_json.shown->suggested_name, "kelvra-2026-12-16.csv");
  ASSERT_EQ(as_json.shown->types.size(), 2u);
  EXPECT_EQ(as_json.shown->types[1].label, "JSON backup");
  EXPECT_EQ(as_json.shown->types[1].extension, "json");

  const auto as_csv = run(save_file, save_message(), ChosenFile{dir.path() / "t.csv", 1});
  ASSERT_TRUE(as_csv.outcome.ok);
  EXPECT_EQ(read_file(dir.path() / "t.csv"), "a,b\r\n");
}

TEST(SaveFile, CancelAndFailuresWriteNothing) {
  test_support::TempDir dir;
  std::ofstream(dir.path() / "mine.csv") << "keep";
  struct Case {
    ChooserAnswer answer;
    Outcome expected;
  };
  const Case cases[] = {
      {Cancelled{}, Outcome::success(Json{{"saved", false}})},
      {text::Error{"the chosen file is not on this computer"},
       Outcome::failure("the chosen file is not on this computer")},
      // The user picked "mine" and the extension was ours to add: an existing file is not
      // silently replaced.
      {ChosenFile{dir.path() / "mine", 0},
       Outcome::failure("could not save mine.csv: a file of that name exists already")},
  };
  for (const auto& c : cases) {
    const auto result = run(save_file, save_message(), c.answer);
    EXPECT_EQ(result.outcome.ok, c.expected.ok);
    EXPECT_EQ(result.outcome.value, c.expected.value);
  }
  EXPECT_EQ(read_file(dir.path() / "mine.csv"), "keep");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// At exit, main.cpp stops the file worker once the window has closed. A save already writing
// finishes, and has answered by the time the worker is stopped; one still waiting is failed then
// and there, and leaves its file as it was.
TEST(SaveFile, AtExitASaveUnderWayFinishesAndOneWaitingLeavesItsFileAlone) {
  test_support::TempDir dir;
  std::ofstream(dir.path() / "first.json") << "old";
  std::ofstream(dir.path() / "second.json") << "old";
  sql::WorkerPool pool(1);
  std::promise<void> writing, go;
  // The first save holds the one worker, as a long write would, until the test lets it go on.
  bool first = true;
  const Offload offload = [&, pass = offload_to(pool)](std::function<void()> work,
                                                       std::function<void()> cancel) {
    if (std::exchange(first, false)) {
      work = [work = std::move(work), &writing, gate = go.get_future().share()] {
        writing.set_value();
        gate.wait();
        work();
      };
    }
    pass(std::move(work), std::move(cancel));
  };
  std::promise<Outcome> first_answered, second_answered;
  auto first_answer = first_answered.get_future(), second_answer = second_answered.get_future();
  save_file(save_message(), picking(dir.path() / "first.json"), offload, answer_to(first_answered));
  writing.get_future().wait();
  save_file(save_message(), picking(dir.path() / "second.json"), offload,
            answer_to(second_answered));

  std::thread exit([&] { pool.stop(); });
  const bool second_failed_first = second_answer.wait_for(10s) == std::future_status::ready;
  go.set_value();
  exit.join();

  ASSERT_TRUE(second_failed_first);
  EXPECT_EQ(second_answer.get().value, "could not save second.json: Kelvra is closing");
  EXPECT_EQ(read_file(dir.path() / "second.json"), "old");
  ASSERT_EQ(first_answer.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(first_answer.get().value, (Json{{"saved", true}, {"name", "first.json"}}));
  EXPECT_EQ(read_file(dir.path() / "first.json"), "{\"v\":1}");
  // Nothing half written is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(SaveFile, BadArgumentsFailWithoutAnyDialog) {
  const std::string prefix = "invalid args `";
  // Changes one key of an otherwise valid message, so the expected error can be traced to that
  // key.
  auto with = [](const std::string& key, Json value) {
    Json message = save_message();
    message[key] = std::move(value);
    return message;
  };
  const Json csv = {{"label", "CSV"}, {"extension", "csv"}, {"content", ""}};
  struct Case {
    Json message;
    std::string error;
  };
  // Messages number the entries from 1, so the second copy of `csv` is entry 2. The title of 101
  // letters is one past its limit of 100.
  const Case cases[] = {
      {with("suggestedName", "../evil.csv"),
       "invalid args `suggestedName` for command `saveFile`: not a plain file name"},
      {with("suggestedName", ".."),
       "invalid args `suggestedName` for command `saveFile`: not a plain file name"},
      {with("suggestedName", ""),
       "invalid args `suggestedName` for command `saveFile`: not a plain file name"},
      {with("suggestedName", 5),
       "invalid args `suggestedName` for command `saveFile`: invalid type: integer `5`, expected "
       "a string"},
      {with("title", std::string(101, 't')),
       "invalid args `title` for command `saveFile`: longer than 100 characters"},
      {with("files", Json::array()),
       "invalid args `files` for command `saveFile`: expected 1 to 8 entries"},
      {with("files", Json::array({csv, csv})),
       "invalid args `files` for command `saveFile`: entry 2 repeats an extension"},
      {with("files", Json::array({{{"label", "x"}, {"extension", "../x"}, {"content", ""}}})),
       "invalid args `files` for command `saveFile`: entry 1 has no extension of 1 to 10 "
       "lower-case letters and digits"},
      {with("files", Json::array({{{"label", "x"}, {"extension", "csv"}}})),
       "invalid args `files` for command `saveFile`: entry 1 has no text content"},
      {with("files", Json::array({"csv"})),
       "invalid args `files` for command `saveFile`: entry 1 has no label of at most 100 "
       "characters"},
  };
  for (const auto& c : cases) {
    // `Cancelled` leads to a success outcome, so a command that let a bad argument through to the
    // dialog would fail the `ok` check as well as the one on `shown`.
    const auto result = run(save_file, c.message, Cancelled{});
    EXPECT_FALSE(result.outcome.ok) << c.message.dump();
    EXPECT_EQ(result.outcome.value, c.error);
    EXPECT_FALSE(result.shown) << c.message.dump();
  }
}

TEST(SaveFile, WithoutAChooserFailsAtOnce) {
  std::optional<Outcome> answer;
  save_file(save_message(), FileChooser{}, Offload{},
            channel::Reply([&](Outcome o) { answer = o; }));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value, "no file chooser on this desktop");
}

// The system's own words for a file that is not there.
std::string missing_file_reason() {
#ifdef _WIN32
  return test_support::system_error_text(ERROR_FILE_NOT_FOUND);
#else
  return "No such file or directory";
#endif
}

TEST(OpenFile, AnswersTheTextOfThePickedFileOrWhyNot) {
  test_support::TempDir dir;
  std::ofstream(dir.path() / "backup.json") << "{\"name\":\"\xd0\x96\"}";
  std::ofstream(dir.path() / "binary.json") << "\xff\xfe";
  const Json message = {
      {"cmd", "openFile"},
      {"title", "Restore from backup"},
      {"types", Json::array({{{"label", "Kelvra backup"}, {"extension", "json"}}})}};
  struct Case {
    ChooserAnswer answer;
    Outcome expected;
  };
  const Case cases[] = {
      {ChosenFile{dir.path() / "backup.json", 0},
       Outcome::success(Json{
           {"opened", true}, {"name", "backup.json"}, {"content", "{\"name\":\"\xd0\x96\"}"}})},
      {Cancelled{}, Outcome::success(Json{{"opened", false}})},
      {ChosenFile{dir.path() / "binary.json", 0},
       Outcome::failure("could not read binary.json: not UTF-8 text")},
      {ChosenFile{dir.path() / "gone.json", 0},
       Outcome::failure("could not read gone.json: " + missing_file_reason())},
  };
  for (const auto& c : cases) {
    const auto result = run(open_file, message, c.answer);
    EXPECT_EQ(result.outcome.ok, c.expected.ok);
    EXPECT_EQ(result.outcome.value, c.expected.value);
    ASSERT_TRUE(result.shown);
    EXPECT_EQ(result.shown->kind, FileDialog::Kind::kOpen);
  }
}

}  // namespace
}  // namespace kelvra::app
