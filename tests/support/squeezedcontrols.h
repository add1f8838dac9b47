#pragma once

// Controls that a layout squeezed below the height their text needs show half a line, and a
// box narrower than its grey hint shows the hint cut. Both depend on the style and the font,
// so windows are checked in another style and a larger font than the designer's.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

namespace pw::testing {

inline QStringList squeezedControls(QWidget* window) {
    QStringList squeezed;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        const bool control =
            qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractButton*>(widget) ||
            (qobject_cast<QLineEdit*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget->parent()) &&
             !qobject_cast<QComboBox*>(widget->parent()));
        // A picture-only tool button (a spin arrow) has no line of text to cut.
        const auto* tool = qobject_cast<QToolButton*>(widget);
        if (!control || (tool && tool->text().isEmpty()))
            continue;
        const QString name = QStringLiteral("%1 (%2)").arg(
            widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
        if (widget->height() < widget->minimumSizeHint().height())
            squeezed << name + QStringLiteral(" %1 high, needs %2")
                                   .arg(widget->height())
                                   .arg(widget->minimumSizeHint().height());
        const auto* combo = qobject_cast<QComboBox*>(widget);
        const QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(widget);
        if (edit && edit->text().isEmpty() && !edit->placeholderText().isEmpty()) {
            const int shown = edit->width() - 8; // the box's own margins
            const int needed = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
            if (shown < needed)
                squeezed << name + QStringLiteral(" hint needs %1, shows %2").arg(needed).arg(shown);
        }
    }
    return squeezed;
}

} // namespace pw::testing
