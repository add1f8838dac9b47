#pragma once

#include <QString>

#include <functional>

class QLineEdit;

namespace pw::common {

// What a number box keeps of the typed text: its rounding and its limits, as text.
using NumberRule = std::function<QString(const QString& typed)>;

// Lets a line edit hold a number that the user types freely: "1.", "-" and "-0" must stand
// on the way to "1.5" or "-5", so the rule never rewrites the text per key stroke. It does
// when the value is taken: when the box loses the focus, on Enter, and when a command reads
// the box through takeNumber.
void makeNumberBox(QLineEdit* box, NumberRule rule);

// Applies the box's rule now and returns what the box keeps. A box without a rule gives
// its text as it stands.
QString takeNumber(QLineEdit* box);

} // namespace pw::common
