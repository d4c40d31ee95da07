#include "platform/run.hpp"

namespace kelvra::platform {

// WebView2 takes its rendering choices from the browser's own GPU process; nothing in this
// process's environment needs deciding before its threads start.
void prepare_process(const app::HostConfig&) {}

}  // namespace kelvra::platform
