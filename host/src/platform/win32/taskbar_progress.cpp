#include "platform/win32/taskbar_progress.hpp"

#include <cmath>
#include <utility>

namespace kelvra::platform {
namespace {

// Per mille: finer than any button shows, coarse enough that a second of a long phase is not
// a call of its own each time.
constexpr ULONGLONG kProgressTotal = 1000;

TaskbarListFactory& factory() {
  static TaskbarListFactory made;
  return made;
}

ComPtr<ITaskbarList3> make_list() {
  if (factory()) return factory()();
  ComPtr<ITaskbarList3> list;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&list))) ||
      FAILED(list->HrInit()))
    return nullptr;
  return list;
}

}  // namespace

void set_taskbar_list_factory(TaskbarListFactory made) { factory() = std::move(made); }

UINT taskbar_button_created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
  return message;
}

void TaskbarProgress::attach(HWND main_window) {
  main_ = main_window;
  list_.Reset();
  known_ = false;
}

void TaskbarProgress::detach() {
  main_ = nullptr;
  list_.Reset();
  known_ = false;
}

void TaskbarProgress::button_created() {
  if (!main_) return;
  // A new button (Explorer restarted) has no progress of ours yet.
  if (!list_) list_ = make_list();
  known_ = false;
  apply();
}

void TaskbarProgress::show(const app::DesktopPresence& presence) {
  shown_ = presence;
  apply();
}

void TaskbarProgress::apply() {
  if (!main_ || !list_) return;
  // The label is there exactly while a phase runs or is paused.
  TBPFLAG state = TBPF_NOPROGRESS;
  if (!shown_.label.empty() && shown_.progress)
    state = shown_.can_pause_timer ? TBPF_NORMAL : TBPF_PAUSED;
  const ULONGLONG value =
      state == TBPF_NOPROGRESS
          ? 0
          : static_cast<ULONGLONG>(std::lround(*shown_.progress * kProgressTotal));
  if (known_ && state == state_ && value == value_) return;
  if (!known_ || state != state_) list_->SetProgressState(main_, state);
  // Setting a value turns a button without progress to the normal state, so a stopped timer
  // sets none.
  if (state != TBPF_NOPROGRESS && (!known_ || value != value_ || state != state_))
    list_->SetProgressValue(main_, value, kProgressTotal);
  known_ = true;
  state_ = state;
  value_ = value;
}

std::shared_ptr<TaskbarProgress> taskbar_progress() {
  static std::weak_ptr<TaskbarProgress> instance;
  std::shared_ptr<TaskbarProgress> progress = instance.lock();
  if (!progress) {
    progress = std::make_shared<TaskbarProgress>();
    instance = progress;
  }
  return progress;
}

}  // namespace kelvra::platform
