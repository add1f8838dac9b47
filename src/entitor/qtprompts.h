/*
 * Qt implementation of Prompts, whose dialogs are parented to the widget set with setParentWidget.
 */
#pragma once

#include "prompts.h"

#include <QPointer>
#include <QWidget>

namespace entitor {

class QtPrompts : public Prompts {
public:
    void setParentWidget(QWidget* parent) { m_parent = parent; }

    void message(Icon icon, const QString& title, const QString& text) override;
    bool askYesNo(Icon icon, const QString& title, const QString& text) override;
    QString openFileName(const QString& title, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& filter) override;

private:
    // QPointer turns null when the widget is destroyed, so dialogs then open without a parent.
    QPointer<QWidget> m_parent;
};

} // namespace entitor
