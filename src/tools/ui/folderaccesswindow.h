#pragma once

#include "tools/folderpermissions.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pw::common {
class UserPrompts;
}

namespace pw::tools {

// frmSetFolderAccess: the entries of a folder's access list, edited in a working copy and
// written back on "保存文件夹权限(&S)".
class FolderAccessWindow : public QDialog {
    Q_OBJECT
public:
    // folder answers the folder to work on; it is asked at load and again when saving.
    FolderAccessWindow(common::UserPrompts& prompts, AclStore& store, std::function<QString()> folder,
                       QWidget* owner = nullptr);

    const QList<PermissionEntry>& workingList() const { return m_working; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readFolder();
    void showEntries();
    void loadEntry(int row);
    std::optional<Account> checkAccount();
    std::optional<PermissionEntry> makeEntry();
    void addEntry();
    void modifyEntry();
    void deleteEntry();
    void save();
    int selectedIndex() const;
    void setEditing(bool on);

    common::UserPrompts& m_prompts;
    AclStore& m_store;
    std::function<QString()> m_folder;
    QList<PermissionEntry> m_working;
    QListWidget* m_lstAces = nullptr;
    QLineEdit* m_txtUser = nullptr;
    QPushButton* m_cmdUserCheck = nullptr;
    QListWidget* m_lstAccess = nullptr;
    QComboBox* m_cmbInherit = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QPushButton* m_cmdAdd = nullptr;
    QPushButton* m_cmdModify = nullptr;
    QPushButton* m_cmdDel = nullptr;
};

} // namespace pw::tools
