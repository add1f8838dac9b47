#pragma once

#include <QColor>
#include <QPalette>

namespace pw::testing {

// A dark desktop palette with the link colour of a light one, as some themes leave it.
inline QPalette darkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x23, 0x23, 0x23), text(0xe6, 0xe6, 0xe6);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase})
        p.setColor(role, window);
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        p.setColor(role, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::PlaceholderText, QColor(0x5a, 0x5a, 0x5a));
    p.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x52, 0x8a));
    p.setColor(QPalette::HighlightedText, text);
    return p;
}

// The colour a pixel shows when drawn in a colour that may be partly transparent.
inline QColor overBackground(const QColor& colour, const QColor& background) {
    const double a = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * a + background.redF() * (1 - a),
                            colour.greenF() * a + background.greenF() * (1 - a),
                            colour.blueF() * a + background.blueF() * (1 - a));
}

} // namespace pw::testing
