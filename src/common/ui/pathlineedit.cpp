/*
 * A line edit that, when it lacks the focus and its text is too wide, paints the text elided in
 * the middle itself. Otherwise it leaves all painting to QLineEdit. textRoom gives the width both
 * the elision test and the tool tip measure against. The event handlers recompute the tool tip and
 * repaint whenever focus, size, font or style change that width or the mode.
 */
#include "pathlineedit.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace pw::common {

PathLineEdit::PathLineEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &PathLineEdit::updateToolTip);
}

// Where the line edit draws its text: the style's contents less the text margins and the
// two pixels the line edit keeps each side.
QRect PathLineEdit::textRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins margins = textMargins();
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, this)
        .adjusted(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
}

bool PathLineEdit::elides() const {
    // Password and other masked modes are never elided, as the text drawn is not the text held.
    return !hasFocus() && echoMode() == Normal &&
           fontMetrics().horizontalAdvance(text()) > textRoom().width();
}

QString PathLineEdit::shownText() const {
    return elides() ? fontMetrics().elidedText(text(), Qt::ElideMiddle, textRoom().width()) : text();
}

void PathLineEdit::paintEvent(QPaintEvent* event) {
    // When eliding, only the frame panel and the elided text are drawn. No cursor or selection is
    // shown, which is right without the focus.
    if (!elides()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    // The text colour comes from the disabled group for a disabled box and from the normal group
    // otherwise.
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRoom(), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shownText());
}

void PathLineEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // A wider or narrower box can start or stop needing the tool tip.
    updateToolTip();
}

void PathLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    updateToolTip();
    // Repaints so the box switches between the plain and the elided drawing.
    update();
}

void PathLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    updateToolTip();
    update();
}

void PathLineEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateToolTip();
}

void PathLineEdit::updateToolTip() {
    // Only where the box cannot show it all; the whole path needs no repeating otherwise.
    setToolTip(fontMetrics().horizontalAdvance(text()) > textRoom().width() ? text() : QString());
}

} // namespace pw::common
