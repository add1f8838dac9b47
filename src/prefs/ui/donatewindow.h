#pragma once

#include "common/prompts.h"
#include "common/shell.h"

#include <QDialog>

class QRadioButton;

namespace pw::prefs {

// "软件捐助": the program is free; this window points to where a gift can be made.
class DonateWindow : public QDialog {
    Q_OBJECT
public:
    DonateWindow(common::UserPrompts& prompts, common::Shell& shell, QWidget* owner = nullptr);

    struct Service {
        const char* name;
        const char* address;
    };
    static const QList<Service>& services();

private:
    void donate();

    common::UserPrompts& m_prompts;
    common::Shell& m_shell;
    QList<QRadioButton*> m_options;
};

} // namespace pw::prefs
