#pragma once

class QStyle;

namespace pw::common {

// The desktop's style draws the default button and the focused button alike (both get the
// highlighted outline), and shows the focus only after a Tab. Over it, a focused push button
// gets a frame in the palette's highlight colour inside its edge whenever it has the focus;
// the default button keeps its own look. Called once per program, before windows show.
void showButtonFocus();

// The same drawing over one style, which the returned style owns.
QStyle* buttonFocusStyle(QStyle* base);

} // namespace pw::common
