/*
 * Dialog that lists control files and registers or unregisters them with regsvr32, one process per
 * file. Each item shows a readable name and keeps the real path under Qt::UserRole, and entries()
 * returns those paths. The system folder is worked out once from the environment at construction;
 * when it is empty, the copy option is disabled and registerAll skips copying.
 */
#include "tools/ui/controlfileswindow.h"

#include "common/filenames.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "core/platform/filesystem.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pw::tools {

namespace {
const QString kTitle = QStringLiteral("控件文件注册/反注册");
}

ControlFilesWindow::ControlFilesWindow(common::UserPrompts& prompts, common::Shell& shell,
                                       platform::FileSystem& fileSystem, RegistrationEnvironment environment,
                                       const QStringList& entries, QWidget* owner)
    : QDialog(owner,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_prompts(prompts), m_shell(shell), m_fileSystem(fileSystem), m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("frmControlFiles"));
    setWindowTitle(kTitle);
    // Worked out before the checkbox exists, because the checkbox's enabled state depends on it.
    m_systemFolder = compatibilitySystemFolder(m_environment);

    auto* fraFiles = new QGroupBox(QStringLiteral("控件文件"), this);
    m_lst = new QListWidget(fraFiles);
    m_lst->setObjectName(QStringLiteral("lst"));
    m_lst->setAccessibleName(QStringLiteral("控件文件"));
    m_lst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* cmdAdd = new QPushButton(QStringLiteral("添加文件(&A)"), fraFiles);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    auto* cmdDelete = new QPushButton(QStringLiteral("删除文件(&D)"), fraFiles);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(cmdAdd);
    fileButtons->addWidget(cmdDelete);
    fileButtons->addStretch();
    auto* filesLayout = new QVBoxLayout(fraFiles);
    filesLayout->addWidget(m_lst);
    filesLayout->addLayout(fileButtons);

    auto* fraOptions = new QGroupBox(QStringLiteral("选项"), this);
    m_chkCopyToSysDir = new QCheckBox(QStringLiteral("将注册的文件复制到系统文件夹(system32)"), fraOptions);
    m_chkCopyToSysDir->setObjectName(QStringLiteral("chkCopyToSysDir"));
    // Without a compatibility layer there is no system folder to copy into.
    m_chkCopyToSysDir->setEnabled(!m_systemFolder.isEmpty());
    auto* optionsLayout = new QVBoxLayout(fraOptions);
    optionsLayout->addWidget(m_chkCopyToSysDir);

    auto* cmdReg = new QPushButton(QStringLiteral("注册(&U)"), this);
    cmdReg->setObjectName(QStringLiteral("cmdReg"));
    cmdReg->setDefault(true);
    auto* cmdUnReg = new QPushButton(QStringLiteral("反注册(&U)"), this);
    cmdUnReg->setObjectName(QStringLiteral("cmdUnReg"));
    auto* cmdCancel = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdReg);
    buttons->addWidget(cmdUnReg);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraFiles, 1);
    layout->addWidget(fraOptions);
    layout->addLayout(buttons);

    connect(cmdAdd, &QPushButton::clicked, this, &ControlFilesWindow::addFile);
    connect(cmdDelete, &QPushButton::clicked, this, &ControlFilesWindow::deleteSelected);
    connect(cmdReg, &QPushButton::clicked, this, [this] { registerAll(false); });
    connect(cmdUnReg, &QPushButton::clicked, this, [this] { registerAll(true); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    setEntries(entries);
    // The size is fixed at the layout's hint, but never less than 460 by 340.
    setFixedSize(sizeHint().expandedTo(QSize(460, 340)));
}

QStringList ControlFilesWindow::entries() const {
    QStringList paths;
    for (int row = 0; row < m_lst->count(); ++row)
        paths << m_lst->item(row)->data(Qt::UserRole).toString();
    return paths;
}

void ControlFilesWindow::setEntries(const QStringList& entries) {
    m_lst->clear();
    addEntries(entries);
}

// The list shows each name readably and keeps the path itself for registering.
void ControlFilesWindow::addEntries(const QStringList& paths) {
    for (const QString& path : paths) {
        auto* item = new QListWidgetItem(common::shownText(path), m_lst);
        item->setData(Qt::UserRole, path);
    }
}

void ControlFilesWindow::addFile() {
    common::FileDialogRequest request;
    request.title = QStringLiteral("添加文件");
    request.filter = QStringLiteral("*.dll;*.ocx;*.cpl|*.dll;*.ocx;*.cpl");
    addEntries(m_prompts.openFileNames(request));
}

void ControlFilesWindow::deleteSelected() {
    if (m_prompts.message(QStringLiteral("删除文件"), QStringLiteral("确定要从列表中删除选中的文件吗?"),
                          common::MessageIcon::Question,
                          common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
        return;
    // Walking from the last row keeps the remaining row numbers valid as items are taken out;
    // takeItem hands the item over, so it is deleted here.
    for (int row = m_lst->count() - 1; row >= 0; --row) {
        if (m_lst->item(row)->isSelected())
            delete m_lst->takeItem(row);
    }
}

void ControlFilesWindow::registerAll(bool unregister) {
    QStringList paths = entries();
    if (paths.isEmpty())
        return;
    const QString regsvr32 = findRegsvr32(m_environment);
    if (regsvr32.isEmpty()) {
        m_prompts.message(kTitle, QStringLiteral("没有找到 regsvr32 工具!"), common::MessageIcon::Warning);
        return;
    }
    // One flag per path, all set at first; the copy step receives them, and a cleared flag keeps
    // that file from being registered.
    QList<bool> ready(paths.size(), true);
    // Copying happens only when registering and only when a system folder exists, even if the box
    // is checked.
    if (!unregister && m_chkCopyToSysDir->isChecked() && !m_systemFolder.isEmpty()) {
        const QList<CopyFailure> failures = copyIntoSystemFolder(paths, m_systemFolder, m_fileSystem, &ready);
        // The list is refilled from paths after the copy, so whatever the copy step left in paths
        // is what the list shows.
        setEntries(paths);
        // Each failed copy gets its own error box, with the file's name and the reason.
        for (const CopyFailure& failure : failures)
            m_prompts.message(QStringLiteral("错误"),
                              QStringLiteral("无法复制文件到系统文件夹: ") + common::shownText(failure.path) +
                                  QStringLiteral("\r\n") + failure.reason,
                              common::MessageIcon::Critical);
    }
    for (int i = 0; i < paths.size(); ++i) {
        if (!ready.at(i))
            continue;
        QString error;
        // If a process fails to start, files later in the list are not attempted.
        if (!m_shell.startProcess(regsvr32, regsvr32Arguments(paths.at(i), unregister), QString(), &error)) {
            m_prompts.message(QStringLiteral("错误"), QStringLiteral("无法启动 regsvr32!\r\n") + error,
                              common::MessageIcon::Critical);
            return;
        }
    }
}

} // namespace pw::tools
