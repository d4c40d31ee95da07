#pragma once
// The desktop's own file chooser.

#include "app/file_dialog.hpp"

namespace kelvra::platform {

// Shows GTK's native chooser, which goes through the desktop portal where one serves, over the
// application's window. One dialog at a time: a second request while one is open fails at once.
// Main thread only.
app::FileChooser desktop_file_chooser();

}  // namespace kelvra::platform
