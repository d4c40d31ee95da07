#pragma once
// Hands work from any thread to the main loop.

#include <functional>

namespace kelvra::platform {

// Queues `work` on the default main context. It runs only while the main loop iterates, never on
// the calling thread; work still queued when the loop has ended is dropped.
void post_to_main(std::function<void()> work);

}  // namespace kelvra::platform
