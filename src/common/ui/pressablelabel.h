#pragma once

#include <QAccessible>

class QLabel;

namespace pw::common {

// A label that acts as a link or a button (a window drawn in a style of its own): it takes the
// focus with Tab and shows a frame while it has it, Enter and Space press it as a click does,
// and screen readers hear a link or button of that name that they can press. The label's
// click handling stays as it was: a press reaches it as a mouse button release.
void makePressableLabel(QLabel* label, QAccessible::Role role);

} // namespace pw::common
