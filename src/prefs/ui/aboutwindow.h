#pragma once

#include "core/codepage.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace pw::prefs {

// The About window. During start-up it is the splash screen: cut to its upper part, with
// a status line that follows the start-up steps.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    // The documents are read in the code page the program chose at start-up.
    AboutWindow(const QString& installFolder, const core::CodePage& codePage, bool topmost,
                QWidget* parent = nullptr);

    // Splash form: 4200 twips high, the status label showing.
    void showAsSplash();
    void setBootInfo(const QString& text);

    QLabel* lblBootInfo() const { return m_lblBootInfo; }
    QLabel* lblTitle() const { return m_lblTitle; }

    static QString titleText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_lblTitle;
    QLabel* m_lblBootInfo;
    QPlainTextEdit* m_txtSoftInfo;
};

} // namespace pw::prefs
