#include "platform/win32/main_thread.hpp"

#include <windows.h>

#include <deque>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace kelvra::platform {
namespace {

constexpr UINT kRunQueued = WM_APP + 1;
constexpr const wchar_t* kClassName = L"app.kelvra.Kelvra.MainThread";

std::mutex mutex;
HWND receiver = nullptr;                  // guarded by mutex
std::deque<std::function<void()>> queue;  // guarded by mutex

void run_queued() {
  while (true) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex);
      if (queue.empty()) return;
      work = std::move(queue.front());
      queue.pop_front();
    }
    try {
      work();
    } catch (...) {
    }
  }
}

LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunQueued) {
    run_queued();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void post_to_main(std::function<void()> work) {
  std::lock_guard lock(mutex);
  if (!receiver) return;
  queue.push_back(std::move(work));
  // One message per item; a message finding the queue empty does nothing.
  PostMessageW(receiver, kRunQueued, 0, 0);
}

MainThread::MainThread() {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = receive;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = kClassName;
  RegisterClassExW(&type);  // fails harmlessly when it is registered already
  HWND window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                type.hInstance, nullptr);
  if (!window) throw std::runtime_error("cannot create the UI thread's message window");
  std::lock_guard lock(mutex);
  receiver = window;
}

MainThread::~MainThread() {
  HWND window;
  {
    std::lock_guard lock(mutex);
    window = receiver;
    receiver = nullptr;
    queue.clear();
  }
  DestroyWindow(window);
}

}  // namespace kelvra::platform
