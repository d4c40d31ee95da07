#pragma once
// The desktop's text scaling, as a zoom factor for the page's text.

namespace kelvra::app {

// GTK keeps the text scaling as gtk-xft-dpi: the font resolution in 1/1024 dots per inch, 96 dpi
// being 100 %; -1 (or any value that is not positive) means the default. Returns the factor the
// page's text is drawn at, kept within what a window of the app's size can still lay out.
double text_zoom_for_xft_dpi(int xft_dpi);

}  // namespace kelvra::app
