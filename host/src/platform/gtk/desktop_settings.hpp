#pragma once
// The desktop's keyboard and text habits, applied to the one web view.

#include <webkit2/webkit2.h>

namespace kelvra::platform {

// Draws the page's text at the desktop's text scaling (GtkSettings' gtk-xft-dpi), and follows it
// when the user changes it while the app runs.
void follow_text_scaling(WebKitWebView* view);

// Ctrl+Q closes the window, as the close button does, when the page has left the key alone: the
// page keeps it while a text field or one of its dialogs has the focus.
void quit_on_ctrl_q(WebKitWebView* view);

}  // namespace kelvra::platform
