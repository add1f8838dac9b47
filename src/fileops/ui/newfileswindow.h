#pragma once

#include <QDialog>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace pw::core {
class AppSession;
}
namespace pw::common {
class UserPrompts;
}
namespace pw::platform {
class FileSystem;
}

namespace pw::fileops {

// The new-files window frmFileNewFiles: files of a chosen type in the open folder, as copies
// of the type's template, with typed text, or as copies of any file. Loaded anew each time.
class NewFilesWindow : public QDialog {
    Q_OBJECT
public:
    NewFilesWindow(core::AppSession& session, common::UserPrompts& prompts, platform::FileSystem& fs,
                   QString folder, QWidget* owner, bool topmost);

    // Runs after the files were made, before the window closes: the list refresh.
    std::function<void()> onCreated;
    // Shows the page that edits the type list; the ">" button is there only with it.
    void setTypeEditor(std::function<void()> editTypes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTypes();
    void typeChosen(int index);
    void modeChosen(int mode);
    void browse();
    void create();

    core::AppSession& m_session;
    common::UserPrompts& m_prompts;
    platform::FileSystem& m_fs;
    QString m_folder;

    QGroupBox* m_fraFileType;
    QComboBox* m_cbFileType;
    QPushButton* m_cmdExtMenuFileType;
    QLineEdit* m_txtName;
    QLineEdit* m_txtExtName;
    QCheckBox* m_chkExtName;
    QLineEdit* m_txtCount;
    std::array<QRadioButton*, 3> m_obFile{};
    QButtonGroup* m_modes;
    QPlainTextEdit* m_txtFile;
    QLineEdit* m_txtFromFile;
    QPushButton* m_cmdBrowse;
    std::function<void()> m_editTypes;
};

} // namespace pw::fileops
