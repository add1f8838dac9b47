/*
 * Edits a folder's access list through a working copy of permission entries. The constructor reads
 * the folder through the store into m_working. showEntries lists each entry whose account has a
 * name and keeps its index as item data, and loadEntry copies the chosen entry into the name box,
 * rights list and scope combo. Add, modify and delete change only m_working. save reads the folder
 * again, merges the working list into it, and writes the access and default lists, restoring the
 * access list if the second write fails.
 */
#include "tools/ui/folderaccesswindow.h"

#include "common/prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pw::tools {

namespace {
const QString kTitle = QStringLiteral("Pathwick");

// Owner, owning group and others are the entries that may be changed but neither deleted nor
// handed to another account.
bool isBaseTag(AclTag tag) {
    return tag == AclTag::Owner || tag == AclTag::OwningGroup || tag == AclTag::Others;
}
} // namespace

FolderAccessWindow::FolderAccessWindow(common::UserPrompts& prompts, AclStore& store,
                                       std::function<QString()> folder, QWidget* owner)
    : QDialog(owner,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_prompts(prompts), m_store(store), m_folder(std::move(folder)) {
    setObjectName(QStringLiteral("frmSetFolderAccess"));
    setWindowTitle(QStringLiteral("设置NTFS权限"));

    auto* fraAces = new QGroupBox(QStringLiteral("文件夹权限"), this);
    m_lstAces = new QListWidget(fraAces);
    m_lstAces->setObjectName(QStringLiteral("lstAces"));
    m_lstAces->setAccessibleName(fraAces->title());
    (new QVBoxLayout(fraAces))->addWidget(m_lstAces);

    auto* fraUser = new QGroupBox(QStringLiteral("名称"), this);
    m_txtUser = new QLineEdit(fraUser);
    m_txtUser->setObjectName(QStringLiteral("txtUser"));
    // Enter in the name box is caught by eventFilter to check the account, instead of saving.
    m_txtUser->installEventFilter(this);
    m_cmdUserCheck = new QPushButton(QStringLiteral("检查"), fraUser);
    m_cmdUserCheck->setObjectName(QStringLiteral("cmdUserCheck"));
    m_cmdUserCheck->setAutoDefault(false);
    auto* userLayout = new QHBoxLayout(fraUser);
    userLayout->addWidget(m_txtUser, 1);
    userLayout->addWidget(m_cmdUserCheck);

    auto* fraAccess = new QGroupBox(QStringLiteral("权限(允许)"), this);
    m_lstAccess = new QListWidget(fraAccess);
    m_lstAccess->setObjectName(QStringLiteral("lstAccess"));
    m_lstAccess->setAccessibleName(QStringLiteral("权限"));
    // There is one checkable row per right, in rightRows order, so row r matches rightRows().at(r)
    // in loadEntry and makeEntry.
    for (const RightRow& row : rightRows()) {
        auto* item = new QListWidgetItem(QString::fromUtf8(row.text), m_lstAccess);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    (new QVBoxLayout(fraAccess))->addWidget(m_lstAccess);

    auto* fraInherit = new QGroupBox(QStringLiteral("应用到"), this);
    m_cmbInherit = new QComboBox(fraInherit);
    m_cmbInherit->setObjectName(QStringLiteral("cmbInherit"));
    // Combo rows match inheritRows by index, and makeEntry takes the flags of the chosen row.
    for (const InheritRow& row : inheritRows())
        m_cmbInherit->addItem(QString::fromUtf8(row.text));
    (new QVBoxLayout(fraInherit))->addWidget(m_cmbInherit);

    auto makeButton = [this](const char* text, const char* name) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        return button;
    };
    m_cmdSave = makeButton("保存文件夹权限(&S)", "cmdSave");
    m_cmdSave->setDefault(true);
    m_cmdAdd = makeButton("添加到权限项目列表", "cmdAdd");
    m_cmdModify = makeButton("修改项目", "cmdModify");
    m_cmdDel = makeButton("删除项目", "cmdDel");
    QPushButton* cmdCancel = makeButton("关闭", "cmdCancel");

    auto* right = new QVBoxLayout;
    right->addWidget(fraUser);
    right->addWidget(fraAccess, 1);
    right->addWidget(fraInherit);
    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(m_cmdAdd);
    editButtons->addWidget(m_cmdModify);
    editButtons->addWidget(m_cmdDel);
    right->addLayout(editButtons);
    auto* top = new QHBoxLayout;
    top->addWidget(fraAces, 1);
    top->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_cmdSave);
    bottom->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    // Both a click and a change of current row load the entry, so moving with the keyboard also
    // fills the editor.
    connect(m_lstAces, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { loadEntry(m_lstAces->row(item)); });
    connect(m_lstAces, &QListWidget::currentRowChanged, this, &FolderAccessWindow::loadEntry);
    connect(m_cmbInherit, &QComboBox::currentIndexChanged, this,
            [this](int row) { m_cmdAdd->setEnabled(m_cmdUserCheck->isEnabled() && row != 0 && row != 8); });
    connect(m_cmdUserCheck, &QPushButton::clicked, this, [this] { checkAccount(); });
    connect(m_cmdAdd, &QPushButton::clicked, this, &FolderAccessWindow::addEntry);
    connect(m_cmdModify, &QPushButton::clicked, this, &FolderAccessWindow::modifyEntry);
    connect(m_cmdDel, &QPushButton::clicked, this, &FolderAccessWindow::deleteEntry);
    connect(m_cmdSave, &QPushButton::clicked, this, &FolderAccessWindow::save);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The window starts disabled, and readFolder enables editing only if the read succeeds. Row 1
    // is chosen before that, so the later setEditing(true) turns add on.
    setEditing(false);
    m_cmbInherit->setCurrentIndex(1);
    readFolder();
    setFixedSize(sizeHint().expandedTo(QSize(560, 380)));
}

void FolderAccessWindow::setEditing(bool on) {
    for (QWidget* widget : {static_cast<QWidget*>(m_lstAces), static_cast<QWidget*>(m_txtUser),
                            static_cast<QWidget*>(m_cmdUserCheck), static_cast<QWidget*>(m_lstAccess),
                            static_cast<QWidget*>(m_cmbInherit), static_cast<QWidget*>(m_cmdSave)})
        widget->setEnabled(on);
    const int row = m_cmbInherit->currentIndex();
    m_cmdAdd->setEnabled(on && row != 0 && row != 8);
    // Modify and delete start off; loadEntry turns them on for a chosen entry.
    m_cmdModify->setEnabled(false);
    m_cmdDel->setEnabled(false);
}

void FolderAccessWindow::readFolder() {
    FolderAcls acls;
    int errorNumber = 0;
    if (!m_store.read(m_folder(), acls, errorNumber)) {
        // On a failed read, the list is emptied and editing stays off, so nothing stale can be
        // saved.
        m_working.clear();
        m_lstAces->clear();
        setEditing(false);
        m_prompts.message(kTitle, QStringLiteral("无法获得文件夹权限信息！\r\n") + errorLine(errorNumber),
                          common::MessageIcon::Warning);
        return;
    }
    setEditing(true);
    m_working = entriesFromAcls(acls);
    showEntries();
}

void FolderAccessWindow::showEntries() {
    // Signals are blocked so that clearing and refilling the list does not call loadEntry with
    // shifting rows.
    const QSignalBlocker block(m_lstAces);
    m_lstAces->clear();
    m_cmdModify->setEnabled(false);
    m_cmdDel->setEnabled(false);
    for (int i = 0; i < m_working.size(); ++i) {
        // Ids without a name on this system stay in the list and are saved back unchanged.
        const QString name = accountName(m_working.at(i).tag, m_working.at(i).id);
        if (name.isEmpty())
            continue;
        auto* item = new QListWidgetItem(name, m_lstAces);
        // The list row differs from the m_working index once an unnamed entry is skipped. With
        // [owner, unnamed id, group], the group is list row 1 but index 2, so the index rides on
        // the item.
        item->setData(Qt::UserRole, i);
    }
}

int FolderAccessWindow::selectedIndex() const {
    const QListWidgetItem* item = m_lstAces->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void FolderAccessWindow::loadEntry(int row) {
    const QListWidgetItem* item = m_lstAces->item(row);
    if (!item)
        return;
    const PermissionEntry& entry = m_working.at(item->data(Qt::UserRole).toInt());
    m_txtUser->setText(item->text());
    for (int r = 0; r < rightRows().size(); ++r) {
        const quint32 mask = rightRows().at(r).mask;
        // A right is checked only when every bit of its mask is set in the entry; a mask that is
        // only partly covered leaves the row unchecked.
        m_lstAccess->item(r)->setCheckState((entry.accessMask & mask) == mask ? Qt::Checked : Qt::Unchecked);
    }
    int inherit = 0;
    // Entries with the 0x10 flag, treated as inherited below, show scope row 8. Others take the
    // first row from 1 whose flags equal the entry's low five bits, or row 0 when none match.
    if (entry.flags & 0x10) {
        inherit = 8;
    } else {
        for (int r = 1; r < inheritRows().size(); ++r) {
            if (inheritRows().at(r).flags == (entry.flags & 0x1F)) {
                inherit = r;
                break;
            }
        }
    }
    m_cmbInherit->setCurrentIndex(inherit);
    const bool inherited = (entry.flags & 0x10) != 0;
    // Inherited entries can be viewed but not modified or deleted.
    m_cmdModify->setEnabled(!inherited);
    // The owner, the owning group and the others always have an entry: they can be changed,
    // never removed.
    m_cmdDel->setEnabled(!inherited && !isBaseTag(entry.tag));
}

std::optional<Account> FolderAccessWindow::checkAccount() {
    // The typed name is resolved to an account and written back under its system name. An unknown
    // or unnamed account warns and yields nothing.
    const std::optional<Account> account = lookUpAccount(m_txtUser->text());
    const QString name = account ? accountName(account->tag, account->id) : QString();
    if (name.isEmpty()) {
        m_prompts.message(kTitle, QStringLiteral("无效名称！"), common::MessageIcon::Warning);
        return std::nullopt;
    }
    m_txtUser->setText(name);
    return account;
}

bool FolderAccessWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_txtUser && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            checkAccount();
            return true; // the key must not reach the default button
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<PermissionEntry> FolderAccessWindow::makeEntry() {
    // A failed check shows its own warning and then this second one.
    const std::optional<Account> account = checkAccount();
    if (!account) {
        m_prompts.message(kTitle, QStringLiteral("添加权限时发生错误！"), common::MessageIcon::Warning);
        return std::nullopt;
    }
    PermissionEntry entry;
    entry.tag = account->tag;
    entry.id = account->id;
    // qMax keeps the -1 of a combo with no current row from indexing inheritRows.
    entry.flags = inheritRows().at(qMax(0, m_cmbInherit->currentIndex())).flags;
    for (int r = 0; r < rightRows().size(); ++r) {
        if (m_lstAccess->item(r)->checkState() == Qt::Checked)
            entry.accessMask |= rightRows().at(r).mask;
    }
    return entry;
}

void FolderAccessWindow::addEntry() {
    if (const std::optional<PermissionEntry> entry = makeEntry()) {
        m_working.append(*entry);
        showEntries();
    }
}

void FolderAccessWindow::modifyEntry() {
    const int index = selectedIndex();
    if (index < 0)
        return;
    const std::optional<PermissionEntry> entry = makeEntry();
    if (!entry)
        return;
    // An owner, owning-group or others entry stays that entry: giving it to another account
    // would take it out of the list.
    const AclTag old = m_working.at(index).tag;
    if (isBaseTag(old) && entry->tag != old) {
        m_prompts.message(kTitle, QStringLiteral("添加权限时发生错误！"), common::MessageIcon::Warning);
        return;
    }
    // Inserting and then removing the next item replaces the entry in place, keeping its position
    // in the list that save writes.
    m_working.insert(index, *entry);
    m_working.removeAt(index + 1);
    showEntries();
}

void FolderAccessWindow::deleteEntry() {
    const int index = selectedIndex();
    // Base entries are refused here too, not only through the disabled button.
    if (index < 0 || isBaseTag(m_working.at(index).tag))
        return;
    m_working.removeAt(index);
    showEntries();
}

void FolderAccessWindow::save() {
    const QString folder = m_folder();
    const auto failed = [this](int errorNumber) {
        m_prompts.message(kTitle, QStringLiteral("保存文件夹权限时发生错误！\r\n") + errorLine(errorNumber),
                          common::MessageIcon::Warning);
    };
    FolderAcls current;
    int errorNumber = 0;
    // The folder is read again at save time through the callback, and that read is both the base
    // for aclsFromEntries and the state the rollback restores.
    if (!m_store.read(folder, current, errorNumber))
        return failed(errorNumber);
    const FolderAcls wanted = aclsFromEntries(m_working, current);
    if (!m_store.writeAccess(folder, wanted.access, errorNumber))
        return failed(errorNumber);
    if (!m_store.writeDefaults(folder, wanted.defaults, errorNumber)) {
        // Half a save is no save: put the access list back as it was.
        int ignored = 0;
        // The rollback's own error is ignored; the error reported is the one from writing the
        // defaults.
        m_store.writeAccess(folder, current.access, ignored);
        return failed(errorNumber);
    }
    m_prompts.message(kTitle, QStringLiteral("成功保存文件夹权限！"), common::MessageIcon::Information);
}

} // namespace pw::tools
