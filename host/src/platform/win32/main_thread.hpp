#pragma once
// Hands work from any thread to the UI thread, which alone may call WebView2.

#include <functional>

namespace kelvra::platform {

// Queues `work` for the UI thread's message loop. It runs only while a MainThread exists and
// its thread pumps messages, never on the calling thread; work queued when there is none, or
// still queued when it goes, is dropped.
void post_to_main(std::function<void()> work);

// The receiving end: a message-only window on the creating thread. One at a time.
class MainThread {
 public:
  MainThread();
  ~MainThread();
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;
};

}  // namespace kelvra::platform
