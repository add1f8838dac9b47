#pragma once

#include "common/codepage.h"

#include <QMainWindow>
#include <QString>

class QAction;
class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace pw::common {
class EncodingChooser;
class Shell;
class UserPrompts;
} // namespace pw::common

namespace entitor {

class ResultView;

class ConverterWindow : public QMainWindow {
    Q_OBJECT

public:
    // programDir is Entitor's own folder: the readme sits in it and the main program's Temp
    // folder two levels above it. codePage is the one saved pages are written in and text files
    // not in UTF-8 are read in.
    ConverterWindow(const QString& programDir, const pw::common::CodePage& codePage,
                    pw::common::UserPrompts& prompts, pw::common::Shell& shell, QWidget* parent = nullptr);

    void convert();
    void importText();
    void save();
    void preview();
    void copyResult();
    void openBlog();
    void openReadme();
    void showAbout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    QPushButton* addButton(const char* name, const QString& caption);
    void readImported();
    void warnCut();

    QString m_programDir;
    pw::common::CodePage m_codePage;
    pw::common::UserPrompts& m_prompts;
    pw::common::Shell& m_shell;

    QGroupBox* m_fra[3] = {};
    QPlainTextEdit* m_txtText = nullptr;
    pw::common::EncodingChooser* m_encoding = nullptr;
    QString m_imported; // the text file last imported, to read again in another encoding
    ResultView* m_txtASCII = nullptr;
    QRadioButton* m_ToText = nullptr;
    QRadioButton* m_ToURL = nullptr;
    QCheckBox* m_checkToMail = nullptr;
    QPushButton* m_cmdTxtTo = nullptr;
    QPushButton* m_cmdStart = nullptr;
    QPushButton* m_cmdTest = nullptr;
    QPushButton* m_cmdCopy = nullptr;
    QPushButton* m_cmdSave = nullptr;
};

} // namespace entitor
