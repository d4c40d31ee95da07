#include "platform/file_chooser.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/win32/main_thread.hpp"
#include "platform/win32/webview2.hpp"

namespace kelvra::platform {
namespace {

// Answers the dialog titled `title` with `command` (IDOK or IDCANCEL) once it is on screen, from
// a thread of its own while the test's thread runs the dialog's modal loop.
class DialogAnswerer {
 public:
  DialogAnswerer(std::wstring title, WPARAM command)
      : thread_([this, title = std::move(title), command] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            if (HWND dialog = FindWindowW(nullptr, title.c_str());
                dialog && IsWindowVisible(dialog)) {
              found_ = true;
              PostMessageW(dialog, WM_COMMAND, command, 0);
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  ~DialogAnswerer() {
    stop_ = true;
    thread_.join();
  }
  bool found() const { return found_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> found_{false};
  std::thread thread_;
};

class FileChooserTest : public ::testing::Test {
 protected:
  FileChooserTest() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~FileChooserTest() override { CoUninitialize(); }

  // Runs the UI thread's queue (where the dialog is shown) until `answer` is given.
  static void pump_until(const std::optional<app::ChooserAnswer>& answer) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!answer && std::chrono::steady_clock::now() < deadline) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }

  std::optional<app::ChooserAnswer> ask(const app::FileDialog& request) {
    std::optional<app::ChooserAnswer> answer;
    chooser_(request, [&](app::ChooserAnswer given) { answer = std::move(given); });
    pump_until(answer);
    return answer;
  }

  MainThread main_thread_;
  app::FileChooser chooser_ = desktop_file_chooser();
};

app::FileDialog save_request(std::string title) {
  return {app::FileDialog::Kind::kSave,
          std::move(title),
          "kelvra-2026-01-02.csv",
          {{"CSV spreadsheet", "csv"}, {"Kelvra backup", "json"}}};
}

TEST_F(FileChooserTest, SavingAnswersTheChosenPathAndType) {
  const DialogAnswerer answerer(L"Export tasks", IDOK);
  const auto answer = ask(save_request("Export tasks"));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answerer.found());
  const auto* chosen = std::get_if<app::ChosenFile>(&*answer);
  ASSERT_NE(chosen, nullptr) << "the dialog did not answer a file";
  EXPECT_EQ(chosen->path.filename(), "kelvra-2026-01-02.csv");
  EXPECT_TRUE(chosen->path.is_absolute()) << chosen->path;
  EXPECT_EQ(chosen->type, std::optional<std::size_t>(0));
}

TEST_F(FileChooserTest, CancellingAnswersCancelledAndOneDialogAtATime) {
  const DialogAnswerer answerer(L"Restore from backup", IDCANCEL);
  app::FileDialog open{
      app::FileDialog::Kind::kOpen, "Restore from backup", "", {{"Kelvra backup", "json"}}};
  std::optional<app::ChooserAnswer> first;
  std::optional<app::ChooserAnswer> second;
  chooser_(open, [&](app::ChooserAnswer given) { first = std::move(given); });
  // While the first is pending (its dialog not even shown yet), a second is refused at once.
  chooser_(open, [&](app::ChooserAnswer given) { second = std::move(given); });
  ASSERT_TRUE(second);
  const auto* refused = std::get_if<text::Error>(&*second);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->text, "a file dialog is open already");
  pump_until(first);
  ASSERT_TRUE(first);
  EXPECT_TRUE(answerer.found());
  EXPECT_TRUE(std::holds_alternative<app::Cancelled>(*first));
}

}  // namespace
}  // namespace kelvra::platform
