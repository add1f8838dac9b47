#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace pw::common {

// Where a window of this client size goes on a screen's available area: shrunk to fit with
// its frame (never below minimum unless the screen is smaller still), then moved so that the
// whole frame, title bar included, is inside the area. Returns the client rectangle.
QRect fittedClientRect(const QRect& client, const QMargins& frame, const QRect& available);

// Makes every window of the program fit its screen when it is shown, and keeps the program's
// own moves from putting a window's title bar off the screen. Windows keep their designed
// size wherever the screen has room for it. Called once per program, before windows show.
void fitWindowsToScreen();

// The same rule for one window, now.
void fitToScreen(QWidget* window);

} // namespace pw::common
