#pragma once

// Screen readers say a control by its accessible name: its caption, its label's text or the
// name set for it. A focusable control without one is read as "button" or "edit" alone.

#include <QAccessible>
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace pw::testing {

// On Linux Qt gives a combo box's current text as its name and its label through the
// labelled-by relation; elsewhere the name set for it.
inline QString spokenName(QWidget* widget, QAccessibleInterface* control) {
    if (control->role() != QAccessible::ComboBox)
        return control->text(QAccessible::Name);
    QString name = widget->accessibleName();
    for (const auto& [label, relation] : control->relations(QAccessible::Label))
        name += label->text(QAccessible::Name);
    return name;
}

// The object names of the focusable controls under window that have no name a screen reader
// could say (none, or one without a single letter, such as ".."), or the same name as another
// control of the same kind beside it (six date pickers all called by their frame's title).
inline QStringList unnamedControls(QWidget* window) {
    QStringList unnamed;
    QHash<QString, QWidget*> said; // parent, kind and name -> the first control said so
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Popups (a box's drop-down list) are windows of their own.
        if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy() || widget->window() != window)
            continue;
        // The inner part a control hands its focus to (a web view's page) is said by the control.
        if (widget->parentWidget() && widget->parentWidget()->focusProxy() == widget)
            continue;
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
        // Text that can be selected is read as itself.
        if (!control || control->role() == QAccessible::StaticText)
            continue;
        const QString name = spokenName(widget, control);
        const QString kind = QString::fromLatin1(widget->metaObject()->className());
        const QString key = QStringLiteral("%1/%2/%3").arg(quintptr(widget->parentWidget())).arg(kind, name);
        if (std::none_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); }))
            unnamed << QStringLiteral("%1 (%2) \"%3\"").arg(widget->objectName(), kind, name);
        else if (QWidget* first = said.value(key))
            unnamed << QStringLiteral("%1 (%2, named as %3)")
                           .arg(widget->objectName(), kind, first->objectName());
        else
            said.insert(key, widget);
    }
    return unnamed;
}

} // namespace pw::testing
