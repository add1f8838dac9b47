#pragma once

#include "common/codepage.h"
#include "common/prompts.h"
#include "common/shell.h"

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
    AboutWindow(const QString& installFolder, const common::CodePage& codePage, bool topmost,
                QWidget* parent = nullptr);

    // Splash form: 4200 twips high, the status label showing.
    void showAsSplash();
    void setBootInfo(const QString& text);
    // About form: the whole window with the text box, the links and the command labels.
    // The caller then shows it modally.
    void prepareAbout(common::UserPrompts& prompts, common::Shell& shell);
    QPlainTextEdit* txtSoftInfo() const { return m_txtSoftInfo; }

    QLabel* lblBootInfo() const { return m_lblBootInfo; }
    QLabel* lblTitle() const { return m_lblTitle; }

    static QString titleText();
    // The heading and one line per library the program is built on, with its licence.
    static QStringList usedLibraries();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* addLabel(const QString& text, const char* objectName, const QRect& twips);
    void labelClicked(QLabel* label);
    void cycleDocument();
    void startSystemInformation();
    void showDonation();
    void resetPointerEffects();
    void fitTexts();
    bool loadDocument(const QString& fileName);

    QString m_installFolder;
    common::CodePage m_codePage;
    common::UserPrompts* m_prompts = nullptr;
    common::Shell* m_shell = nullptr;
    int m_titleClicks = 0;
    QList<QLabel*> m_commandLabels;
    QLabel* m_lblMail = nullptr;
    QLabel* m_lblBlog = nullptr;
    QLabel* m_lblDonate = nullptr;
    QLabel* m_lblShowList = nullptr;
    QLabel* m_lblTitle;
    QLabel* m_lblBootInfo;
    QPlainTextEdit* m_txtSoftInfo;
};

} // namespace pw::prefs
