#pragma once

#include "tools/controlregistration.h"

#include <QDialog>

class QCheckBox;
class QListWidget;

namespace pw::common {
class Shell;
class UserPrompts;
} // namespace pw::common
namespace pw::platform {
class FileSystem;
}

namespace pw::tools {

// frmControlFiles: a list of control files registered or unregistered with regsvr32,
// optionally after copying them into the compatibility layer's system folder.
class ControlFilesWindow : public QDialog {
    Q_OBJECT
public:
    ControlFilesWindow(common::UserPrompts& prompts, common::Shell& shell, platform::FileSystem& fileSystem,
                       RegistrationEnvironment environment, const QStringList& entries,
                       QWidget* owner = nullptr);

    QStringList entries() const;

private:
    void addFile();
    void deleteSelected();
    void registerAll(bool unregister);
    void setEntries(const QStringList& entries);
    void addEntries(const QStringList& paths);

    common::UserPrompts& m_prompts;
    common::Shell& m_shell;
    platform::FileSystem& m_fileSystem;
    RegistrationEnvironment m_environment;
    QString m_systemFolder;
    QListWidget* m_lst = nullptr;
    QCheckBox* m_chkCopyToSysDir = nullptr;
};

} // namespace pw::tools
