/*
 * Lets the user pick a source file, a save folder and a volume size in bytes, KB or MB, then cuts
 * the source with splitFile in a background job. The read-only boxes only display the paths;
 * m_source and m_saveFolder hold the values the split uses, and setSource/setSaveFolder keep the
 * two in step. start() validates the size and folder and calls split(), which shares a SplitResult
 * with its completion handler through a shared_ptr. finishSplit() reports the outcome, writes the
 * log, offers to open the save folder and, when asked, deletes the source; fail() handles every
 * error path.
 */
#include "tools/volumes/ui/filecutwindow.h"

#include "common/filenames.h"
#include "common/shell.h"
#include "common/ui/numberbox.h"
#include "core/appsession.h"
#include "core/commandhost.h"
#include "core/platform/filesystem.h"
#include "core/progressbox.h"
#include "tools/toolnumbers.h"
#include "tools/ui/toolwindowsupport.h"
#include "tools/volumes/filevolumes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pw::tools {

namespace {
const QString kTitle = QStringLiteral("文件分卷");
constexpr qint64 kTextEveryMs = 50;
// Factor for each unit, indexed by the combo's current index, so its order must follow the combo
// items: bytes, KB, MB.
constexpr qint64 kUnitFactors[] = {1, 1024, 1048576};
} // namespace

FileCutWindow::FileCutWindow(core::CommandHost& host, const QString& source, const QString& saveFolder,
                             QWidget* parent)
    : JobToolWindow(parent), m_host(host) {
    setObjectName(QStringLiteral("frmFileCut"));
    setWindowTitle(kTitle);
    prepareToolWindow(this, host);

    auto* fra0 = makeFrame(QStringLiteral("源文件及保存路径"), QStringLiteral("fra(0)"), this);
    m_txtCutFile = new QLineEdit(fra0);
    m_txtCutFile->setObjectName(QStringLiteral("txtCutFile"));
    // Read-only, so only the browse buttons can change the paths, and each change goes through
    // setSource or setSaveFolder.
    m_txtCutFile->setReadOnly(true);
    m_txtSaveFolder = new QLineEdit(fra0);
    m_txtSaveFolder->setObjectName(QStringLiteral("txtSaveFolder"));
    m_txtSaveFolder->setReadOnly(true);
    m_txtCutFile->setAccessibleName(QStringLiteral("源文件"));
    m_txtSaveFolder->setAccessibleName(QStringLiteral("保存路径"));
    auto* cmdBrowse0 = makeButton(QStringLiteral(">>"), QStringLiteral("cmdBrowse(0)"), fra0);
    auto* cmdBrowse1 = makeButton(QStringLiteral(">>"), QStringLiteral("cmdBrowse(1)"), fra0);
    cmdBrowse0->setAccessibleName(QStringLiteral("浏览源文件"));
    cmdBrowse1->setAccessibleName(QStringLiteral("浏览保存路径"));
    auto* paths = new QGridLayout(fra0);
    paths->addWidget(new QLabel(QStringLiteral("源文件:"), fra0), 0, 0);
    paths->addWidget(m_txtCutFile, 0, 1);
    paths->addWidget(cmdBrowse0, 0, 2);
    paths->addWidget(new QLabel(QStringLiteral("保存路径:"), fra0), 1, 0);
    paths->addWidget(m_txtSaveFolder, 1, 1);
    paths->addWidget(cmdBrowse1, 1, 2);

    auto* fra1 = makeFrame(QStringLiteral("卷大小"), QStringLiteral("fra(1)"), this);
    m_txtSize = new QLineEdit(fra1);
    m_txtSize->setObjectName(QStringLiteral("txtSize"));
    m_comboSize = new QComboBox(fra1);
    m_comboSize->setObjectName(QStringLiteral("comboSize"));
    m_comboSize->addItems({QStringLiteral("字节"), QStringLiteral("KB"), QStringLiteral("MB")});
    m_comboSize->setCurrentIndex(0);
    auto* sizeRow = new QHBoxLayout(fra1);
    sizeRow->addWidget(m_txtSize, 1);
    sizeRow->addWidget(m_comboSize);

    auto* fra2 = makeFrame(QStringLiteral("选项"), QStringLiteral("fra(2)"), this);
    m_chkDelFile = new QCheckBox(QStringLiteral("完成后删除源文件"), fra2);
    m_chkDelFile->setObjectName(QStringLiteral("chkDelFile"));
    (new QHBoxLayout(fra2))->addWidget(m_chkDelFile);

    m_cmdStart = makeButton(QStringLiteral("开始(&S)"), QStringLiteral("cmdStart"), this);
    m_cmdStart->setDefault(true);
    auto* cmdClose = makeButton(QStringLiteral("关闭(&C)"), QStringLiteral("cmdClose"), this);

    auto* lower = new QHBoxLayout;
    lower->addWidget(fra1, 1);
    lower->addWidget(fra2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdStart);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fra0);
    layout->addLayout(lower);
    layout->addLayout(buttons);

    setSource(source);
    setSaveFolder(saveFolder);
    setMinimumWidth(460);

    // Typed text in the size box is filtered through wholeNumberText.
    common::makeNumberBox(m_txtSize, [](const QString& typed) { return wholeNumberText(typed); });
    connect(cmdBrowse0, &QPushButton::clicked, this, [this] {
        const QString path = m_host.prompts().openFileName(
            fileDialog(QStringLiteral("选择源文件"), QStringLiteral("*.*|*.*")));
        if (!path.isEmpty())
            setSource(path);
    });
    connect(cmdBrowse1, &QPushButton::clicked, this, [this] {
        const QString folder = common::chooseExistingFolder(m_host.prompts(), QString());
        if (!folder.isEmpty())
            setSaveFolder(folder);
    });
    connect(m_cmdStart, &QPushButton::clicked, this, &FileCutWindow::start);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

// The boxes show the names readably; the paths themselves are kept for the split.
void FileCutWindow::setSource(const QString& path) {
    m_source = path;
    m_txtCutFile->setText(common::shownText(path));
}

void FileCutWindow::setSaveFolder(const QString& folder) {
    m_saveFolder = folder;
    m_txtSaveFolder->setText(common::shownText(folder));
}

void FileCutWindow::start() {
    const int unit = m_comboSize->currentIndex();
    // currentIndex is -1 when no item is selected, so that case is caught before kUnitFactors is
    // indexed. A nullopt from volumeSizeInBytes brings up the warning. The source path itself is
    // not checked here.
    const std::optional<qint64> size =
        unit < 0 ? std::nullopt : volumeSizeInBytes(common::takeNumber(m_txtSize), kUnitFactors[unit]);
    if (!size) {
        m_host.prompts().message(kTitle, QStringLiteral("请设置分卷大小!"), common::MessageIcon::Warning);
        return;
    }
    if (m_saveFolder.isEmpty()) {
        m_host.prompts().message(kTitle, QStringLiteral("请选择卷文件保存路径!"),
                                 common::MessageIcon::Warning);
        return;
    }
    split(*size);
}

// Shows the error, writes the same line to both the file-operation log and the software log, and
// refreshes the lists so any volumes already written show up.
void FileCutWindow::fail(const QString& description) {
    m_host.prompts().message(QStringLiteral("错误"), description, common::MessageIcon::Critical);
    m_host.session().log().write(QStringLiteral("错误 文件分卷."), core::LogKind::FileOperation);
    m_host.session().log().write(QStringLiteral("错误 文件分卷."), core::LogKind::Software);
    m_host.refreshLists();
}

void FileCutWindow::split(qint64 volumeSize) {
    const SplitParams params{m_source, m_saveFolder, volumeSize, m_host.session().codePage()};
    auto result = std::make_shared<SplitResult>();
    // Start stays disabled until the completion handler runs.
    m_cmdStart->setEnabled(false);
    m_job = startToolJob(
        m_host, this,
        [params, result](core::JobContext& job) {
            job.progress.show(QStringLiteral("正在分卷..."), kTitle);
            QElapsedTimer sinceText;
            sinceText.start();
            *result = splitFile(
                params,
                [&](const SplitProgress& p) {
                    // Thousands of small volumes would flood the window with texts.
                    if (p.volume < p.volumeCount && sinceText.elapsed() < kTextEveryMs)
                        return;
                    sinceText.restart();
                    // The fraction is volumes written over the total, so 3 of 12 shows 0.25; the
                    // last volume always updates the text.
                    job.progress.setText(QStringLiteral("正在分卷...\r\n") + common::shownText(p.volumePath) +
                                         QStringLiteral("\r\n") +
                                         percentText(double(p.volume) / p.volumeCount));
                },
                job.cancelFlag());
            // Runs whatever status splitFile returned.
            job.progress.close();
        },
        [this, params, result] {
            m_cmdStart->setEnabled(true);
            finishSplit(params, *result);
        });
}

void FileCutWindow::finishSplit(const SplitParams& params, const SplitResult& result) {
    switch (result.status) {
    // Only a warning: the lists are not refreshed and nothing is logged.
    case SplitResult::VolumeNotSmaller:
        m_host.prompts().message(kTitle, QStringLiteral("分卷后文件大小大于或等于被分卷的文件大小!"),
                                 common::MessageIcon::Warning);
        return;
    case SplitResult::Cancelled:
        // The log records how many volumes were written before the cancel, against the planned
        // count.
        m_host.refreshLists();
        m_host.session().log().write(QStringLiteral("取消 文件分卷.已生成%1/%2个分卷文件.")
                                         .arg(result.volumesWritten)
                                         .arg(result.volumeCount),
                                     core::LogKind::FileOperation);
        return;
    case SplitResult::TooManyVolumes:
    // Both statuses go through fail() with SplitResult's error text.
    case SplitResult::Failed:
        fail(result.error);
        return;
    case SplitResult::Done:
        break;
    }
    const QString count = QString::number(result.volumeCount);
    // When no script was written, the message gives the refusal reason and the checksum file's
    // path; otherwise it names the script, and the checksum file is not mentioned.
    const QString script =
        result.scriptPath.isEmpty()
            ? result.scriptRefusal + QStringLiteral("\r\n已生成校验文件") + common::shownText(result.crcPath)
            : QStringLiteral("已生成分卷组装文件") + common::shownText(result.scriptPath);
    const common::MessageAnswer answer = m_host.prompts().message(
        kTitle,
        QStringLiteral("分卷成功!\r\n合计生成") + count + QStringLiteral("个分卷文件.\r\n") + script +
            QStringLiteral("\r\n是否打开卷文件保存的文件夹?"),
        common::MessageIcon::Information, common::MessageButtons::OkCancel);
    // Only Ok opens the folder; either answer goes on to the optional deletion and the log.
    if (answer == common::MessageAnswer::Ok)
        m_host.shell().openDocument(params.saveFolder);
    // The source is deleted only after a Done split and only when the box is ticked. If removal
    // fails, fail() reports it and the completion log line is not written.
    if (m_chkDelFile->isChecked()) {
        const platform::OpResult removed = m_host.fileSystem().removeFile(params.source);
        if (!removed) {
            fail(common::shownText(params.source) + QStringLiteral("\r\n") + removed.error);
            return;
        }
    }
    m_host.refreshLists();
    m_host.session().log().write(QStringLiteral("完成 文件分卷.共生成") + count +
                                     QStringLiteral("个分卷文件."),
                                 core::LogKind::FileOperation);
}

} // namespace pw::tools
