// Windows hands the web view's processes nothing through this process's environment that needs
// deciding before threads start: WebView2 takes its options through its own environment object.

#include "platform/run.hpp"

namespace kelvra::platform {

void prepare_process(const app::HostConfig&) {}

}  // namespace kelvra::platform
