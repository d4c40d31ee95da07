#pragma once
// The phase's progress on the program's taskbar button (ITaskbarList3): filling while a phase
// runs, in the paused state while it is paused, nothing while the timer is stopped.

// clang-format off
#include <windows.h>
#include <shobjidl.h>
// clang-format on

#include <functional>
#include <memory>

#include "app/desktop_presence.hpp"
#include "platform/win32/com.hpp"

namespace kelvra::platform {

// Makes the taskbar's list: CoCreateInstance of CLSID_TaskbarList, or a test's double.
using TaskbarListFactory = std::function<ComPtr<ITaskbarList3>()>;
void set_taskbar_list_factory(TaskbarListFactory factory);

// The message Explorer sends the window once its button exists (again, after a restart).
UINT taskbar_button_created_message();

// Main thread only.
class TaskbarProgress {
 public:
  TaskbarProgress() = default;
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  // The window whose button shows the progress, once the button is there.
  void attach(HWND main_window);
  void detach();
  // TaskbarButtonCreated arrived: the button can take the progress now.
  void button_created();
  void show(const app::DesktopPresence& presence);

 private:
  void apply();

  HWND main_ = nullptr;
  ComPtr<ITaskbarList3> list_;
  app::DesktopPresence shown_;
  bool known_ = false;  // whether the button has the state below
  TBPFLAG state_ = TBPF_NOPROGRESS;
  ULONGLONG value_ = 0;
};

// The process's one, made by whichever asks first.
std::shared_ptr<TaskbarProgress> taskbar_progress();

}  // namespace kelvra::platform
