/*
 * Keeps an ordered list of file paths and joins them into one new file in a background job. Each
 * list item shows a readable form of its path but keeps the path itself under Qt::UserRole, and
 * entries() reads those back in list order, which is the join order. start() checks the list, asks
 * for a target, records a batch script, looks for a checksum file beside the first source and then
 * runs joinFiles through startToolJob. The job and its completion handler share one JoinResult
 * through a shared_ptr, and finishJoin() reports it and refreshes the host's lists.
 */
#include "tools/volumes/ui/fileaddwindow.h"

#include "common/atomicfile.h"
#include "common/filenames.h"
#include "core/appsession.h"
#include "core/commandhost.h"
#include "core/mainwindowaccess.h"
#include "core/platform/filesystem.h"
#include "core/platform/folderlisting.h"
#include "core/progressbox.h"
#include "tools/toolnumbers.h"
#include "tools/ui/toolwindowsupport.h"
#include "tools/volumes/filevolumes.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

namespace pw::tools {

namespace {

const QString kTitle = QStringLiteral("文件合并");
// While the join runs, the progress text changes at most once per 50 ms; the final update, when
// done reaches total, always goes through.
constexpr qint64 kTextEveryMs = 50;

// A root folder joined with a name gives a doubled separator right after the root.
QString undoubleAfterRoot(QString path) {
    // Only a leading pair is undone, and only one character is removed: "//x.avi" becomes
    // "/x.avi", while a path with no leading "//" comes back unchanged.
    if (path.startsWith(QStringLiteral("//")))
        path.remove(0, 1);
    return path;
}

} // namespace

FileAddWindow::FileAddWindow(core::CommandHost& host, const QStringList& files, QWidget* parent)
    : JobToolWindow(parent), m_host(host) {
    setObjectName(QStringLiteral("frmFileAdd"));
    setWindowTitle(kTitle);
    prepareToolWindow(this, host, true);

    m_fraList = makeFrame(QStringLiteral("文件列表"), QStringLiteral("fra(0)"), this);
    m_lst = new QListWidget(m_fraList);
    m_lst->setObjectName(QStringLiteral("lst"));
    m_lst->setAccessibleName(QStringLiteral("分割文件"));
    m_lst->setSelectionMode(QAbstractItemView::ExtendedSelection);

    m_fraControl = makeFrame(QStringLiteral("控制"), QStringLiteral("fra(1)"), this);
    auto* pic = new QWidget(m_fraControl);
    pic->setObjectName(QStringLiteral("pic"));
    auto* cmdAddFile = makeButton(QStringLiteral("添加文件(&F)"), QStringLiteral("cmdAddFile"), pic);
    auto* cmdAddFolder = makeButton(QStringLiteral("添加文件夹"), QStringLiteral("cmdAddFolder"), pic);
    auto* cmdDelete = makeButton(QStringLiteral("删除选中(&D)"), QStringLiteral("cmdDelete"), pic);
    m_cmdStart = makeButton(QStringLiteral("开始合并(&S)"), QStringLiteral("cmdStart"), pic);
    m_cmdStart->setDefault(true);
    auto* row = new QHBoxLayout(pic);
    row->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {cmdAddFile, cmdAddFolder, cmdDelete, m_cmdStart})
        row->addWidget(button);
    auto* controlLayout = new QHBoxLayout(m_fraControl);
    controlLayout->addWidget(pic);
    m_fraControl->resize(m_fraControl->sizeHint());

    // Paths given at start go through undoubleAfterRoot just as dialog picks do; paths from
    // addFolder are built with joinPath and skip it.
    for (const QString& path : files)
        addEntry(undoubleAfterRoot(path));

    connect(cmdAddFile, &QPushButton::clicked, this, &FileAddWindow::addFile);
    connect(cmdAddFolder, &QPushButton::clicked, this, &FileAddWindow::addFolder);
    connect(cmdDelete, &QPushButton::clicked, this, &FileAddWindow::deleteSelected);
    connect(m_cmdStart, &QPushButton::clicked, this, &FileAddWindow::start);

    setMinimumSize(core::twipsToPixels(6000), core::twipsToPixels(3600));
    resize(core::twipsToPixels(7200), core::twipsToPixels(4800));
}

// The list shows each name readably and keeps the path itself for the join.
void FileAddWindow::addEntry(const QString& path) {
    // Nothing is de-duplicated, so a path added twice is joined twice.
    auto* item = new QListWidgetItem(common::shownText(path), m_lst);
    item->setData(Qt::UserRole, path);
}

QStringList FileAddWindow::entries() const {
    QStringList list;
    for (int i = 0; i < m_lst->count(); ++i)
        list << m_lst->item(i)->data(Qt::UserRole).toString();
    return list;
}

// Places the frames by hand, in twips: the list frame is 300 twips narrower than the window, 150
// on each side, and leaves room for the control frame's hinted height plus 300 twips; std::max(0,
// ...) keeps a very small window from producing negative sizes.
void FileAddWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    using core::twipsToPixels;
    const int controlHeight = m_fraControl->sizeHint().height();
    const int width = std::max(0, this->width() - twipsToPixels(300));
    const int listHeight = std::max(0, height() - controlHeight - twipsToPixels(300));
    const int left = twipsToPixels(150);
    m_fraList->setGeometry(left, 0, width, listHeight);
    // The control frame starts 100 twips below the list frame's bottom edge (200 minus 100).
    m_fraControl->setGeometry(left, listHeight + twipsToPixels(200) - twipsToPixels(100), width,
                              controlHeight);
    // The list sits inside its frame's border and caption.
    const int top = m_fraList->contentsRect().top() + twipsToPixels(120);
    // The list is inset 125 twips from the frame's left edge and is 250 twips narrower than the
    // frame.
    m_lst->setGeometry(twipsToPixels(125), top, std::max(0, width - twipsToPixels(250)),
                       std::max(0, listHeight - twipsToPixels(320) - top + twipsToPixels(120)));
}

void FileAddWindow::addFile() {
    // A cancelled dialog gives an empty list, so nothing is added.
    const QStringList paths =
        m_host.prompts().openFileNames(fileDialog(QStringLiteral("添加文件"), QStringLiteral("*.*|*.*")));
    for (const QString& path : paths)
        addEntry(undoubleAfterRoot(path));
}

void FileAddWindow::addFolder() {
    const QString folder = common::chooseExistingFolder(m_host.prompts(), QString());
    if (folder.isEmpty())
        return;
    // Folders are skipped, and so are files whose attributes include hidden or system. A file
    // whose attributes cannot be read is kept as long as fileExists confirms it. Files are
    // appended in the listing's order.
    for (const platform::FolderEntry& entry : platform::listFolder(folder, false).entries) {
        if (entry.isFolder)
            continue;
        const QString path = platform::joinPath(folder, entry.name);
        const std::optional<int> attributes = m_host.fileSystem().attributes(path);
        if (attributes && (*attributes & (platform::AttrHidden | platform::AttrSystem)))
            continue;
        if (!m_host.fileSystem().fileExists(path))
            continue;
        addEntry(path);
    }
}

void FileAddWindow::deleteSelected() {
    // Walks backwards because takeItem shifts every later row up; going forward would skip the
    // item right after each one removed. takeItem hands back ownership, so the item is deleted
    // here.
    for (int i = m_lst->count() - 1; i >= 0; --i)
        if (m_lst->item(i)->isSelected())
            delete m_lst->takeItem(i);
}

void FileAddWindow::writeScript(const QStringList& sources, const QString& target) {
    // Kept as a record of the join for Windows users; Pathwick joins the files itself, and
    // a script that could not be replaced must not linger as if it described this join.
    const QString script = m_host.session().installation().tempPath(QStringLiteral("FileAdd.bat"));
    const QByteArray line =
        m_host.session().codePage().encode(joinCommandLine(sources, target) + QStringLiteral("\r\n"));
    // A successful write replaces the script whole. A failed write removes any existing script,
    // and a failed removal is ignored; in both cases the join goes on.
    if (!common::writeFileAtomically(script, line) && m_host.fileSystem().fileExists(script))
        m_host.fileSystem().removeFile(script);
}

void FileAddWindow::start() {
    const QStringList sources = entries();
    // With fewer than two entries there is nothing to join, so only the warning is shown.
    if (sources.size() < 2) {
        m_host.prompts().message(kTitle, QStringLiteral("请至少选择2个文件以合并!"),
                                 common::MessageIcon::Warning);
        return;
    }
    const QString target = m_host.prompts().saveFileName(
        fileDialog(QStringLiteral("请选择保存路径"), QStringLiteral("*.*|*.*")));
    // An empty name means the save dialog was cancelled.
    if (target.isEmpty())
        return;
    // The script is written before the join starts, so it exists even when the join then fails or
    // is cancelled.
    writeScript(sources, target);

    JoinParams params{sources, target, {}, m_host.session().codePage()};
    // For a first source "x.avi.000" this looks for "x.avi.crc"; when that name is empty or the
    // file is absent, crcFile stays empty and the join is not checked.
    const QString crc = crcPathForFirstVolume(sources.first());
    if (!crc.isEmpty() && m_host.fileSystem().fileExists(crc))
        params.crcFile = crc;

    // The job lambda and the completion lambda each hold a copy of this pointer, so the completion
    // sees what the job wrote. params is captured by value, so editing the list during the job has
    // no effect on it.
    auto result = std::make_shared<JoinResult>();
    // Start stays disabled until the completion handler runs, so a second join cannot be started
    // meanwhile.
    m_cmdStart->setEnabled(false);
    m_job = startToolJob(
        m_host, this,
        [params, result](core::JobContext& job) {
            job.progress.show(QStringLiteral("正在合并文件..."), kTitle);
            QElapsedTimer sinceText;
            sinceText.start();
            *result = joinFiles(
                params,
                [&](const JoinProgress& p) {
                    // Updates that fall inside the 50 ms window are dropped unless the source is
                    // finished. For example, done 512 of total 2048 shows 0.25; a total of 0 shows
                    // 1.0, which avoids dividing by zero.
                    if (p.done < p.total && sinceText.elapsed() < kTextEveryMs)
                        return;
                    sinceText.restart();
                    job.progress.setText(QStringLiteral("正在合并文件...\r\n") + common::shownText(p.source) +
                                         QStringLiteral("\r\n") +
                                         percentText(p.total > 0 ? double(p.done) / double(p.total) : 1.0));
                },
                job.cancelFlag());
            // Runs whatever status joinFiles returned, including Cancelled.
            job.progress.close();
        },
        [this, params, result] {
            m_cmdStart->setEnabled(true);
            finishJoin(params, *result);
        });
}

// Done reports the target, plus a line naming the checksum file when one was compared and any note
// about an unreadable one. Mismatch says the result was not saved and adds the difference. Failed
// names the path that failed and the reason. Cancelled shows nothing. Every case then refreshes
// the lists.
void FileAddWindow::finishJoin(const JoinParams& params, const JoinResult& result) {
    const QString& target = params.target;
    switch (result.status) {
    case JoinResult::Done: {
        QString text = QStringLiteral("合并成功!\r\n已生成文件") + common::shownText(target);
        if (result.checked)
            text += QStringLiteral("\r\n已按校验文件") + common::shownText(params.crcFile) +
                    QStringLiteral("核对,文件完整.");
        if (!result.note.isEmpty())
            text += QStringLiteral("\r\n") + result.note;
        m_host.prompts().message(kTitle, text, common::MessageIcon::Information);
        break;
    }
    case JoinResult::Mismatch:
        m_host.prompts().message(QStringLiteral("错误"),
                                 QStringLiteral("合并失败!\r\n合并结果与校验文件") +
                                     common::shownText(params.crcFile) +
                                     QStringLiteral("不符,没有保存.\r\n") + result.error,
                                 common::MessageIcon::Critical);
        break;
    case JoinResult::Failed:
        m_host.prompts().message(QStringLiteral("错误"),
                                 QStringLiteral("合并失败!\r\n") + common::shownText(result.failedPath) +
                                     QStringLiteral("\r\n") + result.error,
                                 common::MessageIcon::Critical);
        break;
    case JoinResult::Cancelled:
        break;
    }
    m_host.refreshLists();
}

} // namespace pw::tools
