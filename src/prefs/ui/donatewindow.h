#pragma once

#include "core/prompts.h"
#include "core/shell.h"

#include <QDialog>

class QRadioButton;

namespace pw::prefs {

// "软件捐助": the program is free; this window points to where a gift can be made.
class DonateWindow : public QDialog {
    Q_OBJECT
public:
    DonateWindow(core::UserPrompts& prompts, core::Shell& shell, QWidget* owner = nullptr);

    struct Service {
        const char* name;
        const char* address;
    };
    static const QList<Service>& services();

private:
    void donate();

    core::UserPrompts& m_prompts;
    core::Shell& m_shell;
    QList<QRadioButton*> m_options;
};

} // namespace pw::prefs
