#pragma once

class QWidget;

namespace pw::app {

// Brings the window to the front with the focus when the user asked for it from elsewhere (a
// second start, a file manager call): the window system's own focus-stealing rules would keep
// it behind the program the user typed into. On X11 it asks the window manager as a pager does,
// or sets the focus itself where no window manager runs.
void bringWindowToFront(QWidget* window);

} // namespace pw::app
