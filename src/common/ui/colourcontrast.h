#pragma once

#include <QColor>

class QLineEdit;

namespace pw::common {

// WCAG's contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// The colour, or the nearest shade of it (lighter on a dark background, darker on a light
// one) that reaches the ratio against the background.
QColor readableOn(const QColor& colour, const QColor& background, double ratio = 4.5);

// Whether a palette colour is a dark one (a dark theme's base or window).
bool isDark(const QColor& colour);

// The grey of the box's placeholder text, made to reach 4.5:1 against its base in the
// palette of the moment, and again whenever the palette changes.
void keepPlaceholderReadable(QLineEdit* edit);

} // namespace pw::common
