#pragma once

#include "prompter.h"

#include <QPointer>
#include <QWidget>

namespace traymate {

class MessageBoxPrompter : public Prompter {
public:
    // Boxes are centred on this window while it is shown, else on the screen.
    void setParentWidget(QWidget* parent);

    void information(const QString& title, const QString& text) override;
    bool confirm(const QString& title, const QString& text) override;

private:
    QWidget* visibleParent() const;

    QPointer<QWidget> m_parent;
};

} // namespace traymate
