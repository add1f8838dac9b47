#pragma once

namespace pw::common {

// On Linux Qt gives a combo box's current text to screen readers as its name, so the address
// box is read as "/home/ann" and the find box as whatever was last found. Once installed, a
// combo box with a name of its own is read by that name, and its text as its value; one
// without a name is read as Qt reads it.
void installNamedComboBoxes();

} // namespace pw::common
