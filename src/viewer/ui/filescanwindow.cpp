/*
 * Builds the scan window: a checkable list of the names a scan matched in one folder, with delete,
 * copy, move, run and open-folder buttons. Each item shows a readable form of its name and keeps
 * the raw name in Qt::UserRole; entries() and checkedRows() read the list back from those items.
 * Delete, copy and move pass a snapshot of names and checked rows to runJob, which runs the work
 * as a job beside the window. When the job ends, the finished rows are dropped last-first and
 * finish() reports and logs the result. m_job lets reject() cancel a running command instead of
 * closing.
 */
#include "filescanwindow.h"

#include "common/filenames.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "core/jobs/jobseams.h"
#include "core/logwriter.h"
#include "core/platform/filesystem.h"
#include "core/progressbox.h"
#include "core/ui/infobox.h"
#include "core/ui/jobrunner.h"
#include "viewer/filefind.h"
#include "viewer/scanfileops.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace pw::viewer {

using common::MessageAnswer;
using common::MessageButtons;
using common::MessageIcon;

FileScanWindow::FileScanWindow(const ScanWindowServices& services, QString folder, const QStringList& hits,
                               QWidget* owner, bool topmost)
    : QDialog(owner,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_services(services), m_folder(std::move(folder)) {
    setObjectName(QStringLiteral("frmFileScan"));
    setWindowTitle(QStringLiteral("文件扫描"));

    m_lblInfo = new QLabel(QStringLiteral("Pathwick 扫描到以下文件:"), this);
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lstFiles = new QListWidget(this);
    m_lstFiles->setObjectName(QStringLiteral("lstFiles"));
    m_lstFiles->setAccessibleName(QStringLiteral("文件列表"));
    for (const QString& hit : hits) {
        // Shown readably; the name itself stays with the row for the file commands.
        auto* item = new QListWidgetItem(common::shownText(hit), m_lstFiles);
        // The file commands read this raw name, not the shown text, so a name that shownText
        // alters still reaches its file.
        item->setData(Qt::UserRole, hit);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // The count passed is that of hits, so a name listed twice counts twice.
    m_lblInfo->setText(scanSummary(hits.size()));

    auto* frame = new QGroupBox(QStringLiteral("对选中的文件"), this);
    frame->setObjectName(QStringLiteral("fraSelected"));
    auto* buttons = new QGridLayout(frame);
    // Makes one command button in the grid, its clicked signal tied to slot with this window as
    // context; auto-default is off so the button does not become the dialog's default when it
    // takes focus.
    const auto button = [&](const char* name, const char* text, int row, int column,
                            const std::function<void()>& slot) {
        auto* b = new QPushButton(QString::fromUtf8(text), frame);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b, row, column);
        connect(b, &QPushButton::clicked, this, slot);
    };
    button("cmdDelete", "删除(&D)", 0, 0, [this] { deleteChecked(); });
    button("cmdCopy", "复制(&D)", 0, 1, [this] { transferChecked(false); });
    button("cmdMove", "移动(&D)", 0, 2, [this] { transferChecked(true); });
    button("cmdRun", "运行(&R)", 1, 0, [this] { runChecked(); });
    auto* open = new QPushButton(QStringLiteral("打开所在文件夹(&F)"), frame);
    open->setObjectName(QStringLiteral("cmdOpenFolder"));
    open->setAutoDefault(false);
    buttons->addWidget(open, 1, 1, 1, 2);
    // Opens the scanned folder itself through the shell, whatever is checked.
    connect(open, &QPushButton::clicked, this, [this] { m_services.shell.openDocument(m_folder); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblInfo);
    layout->addWidget(m_lstFiles, 1);
    layout->addWidget(frame);
    // The window is fixed at the layout's preferred size, but never smaller than 360 by 320.
    setFixedSize(sizeHint().expandedTo(QSize(360, 320)));
    if (topmost)
        core::setWindowOnTop(this, true);
}

QStringList FileScanWindow::entries() const {
    QStringList names;
    for (int row = 0; row < m_lstFiles->count(); ++row)
        names << m_lstFiles->item(row)->data(Qt::UserRole).toString();
    return names;
}

void FileScanWindow::setChecked(int row, bool checked) {
    m_lstFiles->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

std::vector<int> FileScanWindow::checkedRows() const {
    std::vector<int> rows;
    for (int row = 0; row < m_lstFiles->count(); ++row) {
        if (m_lstFiles->item(row)->checkState() == Qt::Checked)
            rows.push_back(row);
    }
    return rows;
}

void FileScanWindow::removeRows(const std::vector<int>& rowsLastFirst) {
    // Rows must come last-first: taking out a low row first would shift every higher one and
    // delete the wrong items. takeItem hands the item back to the caller, hence the delete.
    for (int row : rowsLastFirst)
        delete m_lstFiles->takeItem(row);
}

namespace {

// Ends one of the three file commands: the outcome is told and logged; a cancel is only
// logged, with how many files were done.
void finish(const ScanWindowServices& s, const ScanOpOutcome& outcome, const QString& title,
            const QString& logName, size_t checked) {
    // A cancel shows no message, only a log line with the done and checked counts, such as 3/5.
    // doneRows counts rows, so the second entry of a duplicated file adds to the done count.
    if (outcome.cancelled) {
        s.log.write(QStringLiteral("取消 文件扫描:") + logName +
                        QStringLiteral(" 已完成 %1/%2 个文件").arg(outcome.doneRows.size()).arg(checked),
                    core::LogKind::FileOperation);
        return;
    }
    // A failure is shown with its error text and logged with the same text.
    if (!outcome.result) {
        s.prompts.message(QStringLiteral("错误"), outcome.result.error, MessageIcon::Critical);
        s.log.write(QStringLiteral("失败 文件扫描:") + logName + QLatin1Char(' ') + outcome.result.error,
                    core::LogKind::FileOperation);
        return;
    }
    s.prompts.message(title, title + QStringLiteral("成功!"), MessageIcon::Information);
    s.log.write(QStringLiteral("成功 文件扫描:") + logName, core::LogKind::FileOperation);
}

} // namespace

void FileScanWindow::runJob(const QString& boxText, const QString& caption,
                            std::function<ScanOpOutcome(platform::FileSystem&, const std::atomic_bool*)> work,
                            std::function<void(const ScanOpOutcome&)> done) {
    // The list waits for the work, whose finished rows it drops; the box's 取消 and the
    // window's close cancel it.
    auto outcome = std::make_shared<ScanOpOutcome>();
    // The job joins the jobs of the owner's top-level window when the dialog has a parent,
    // otherwise those of the dialog itself.
    QWidget* owner = parentWidget() ? parentWidget()->window() : this;
    // m_job is a QPointer, so it turns null once the job object is gone and reject() then closes
    // the window normally.
    m_job = core::runWindowJob(
        {core::windowJobs(owner), m_services.progressBox, m_services.prompts, m_services.fileSystem}, *this,
        [outcome, boxText, caption, work = std::move(work)](core::JobContext& job) {
            job.progress.show(boxText, caption);
            *outcome = work(job.fileSystem, job.cancelFlag());
            job.progress.close();
        },
        [outcome, done = std::move(done)](bool) { done(*outcome); }, this);
}

void FileScanWindow::reject() {
    // While a command runs, Escape or the close button only asks it to stop; the window stays open
    // until a later reject after the job has finished.
    if (m_job && !m_job->isFinished()) {
        m_job->cancel();
        return;
    }
    QDialog::reject();
}

void FileScanWindow::deleteChecked() {
    const std::vector<int> rows = checkedRows();
    if (rows.empty())
        return;
    // Only an Ok answer goes on; Cancel or closing the box deletes nothing.
    if (m_services.prompts.message(QStringLiteral("删除"), QStringLiteral("确定要删除所选文件吗?"),
                                   MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    runJob(
        QStringLiteral("正在删除..."), QStringLiteral("删除文件"),
        [folder = m_folder, names = entries(), rows](platform::FileSystem& fs,
                                                     const std::atomic_bool* cancel) {
            return deleteScannedFiles(fs, folder, names, rows, cancel);
        },
        [this, checked = rows.size()](const ScanOpOutcome& outcome) {
            // Deleted rows are taken out even when the command failed or was cancelled, since
            // those files are already gone.
            removeRows(outcome.doneRows);
            finish(m_services, outcome, QStringLiteral("删除"), QStringLiteral("删除文件"), checked);
        });
}

void FileScanWindow::transferChecked(bool move) {
    const std::vector<int> rows = checkedRows();
    if (rows.empty())
        return;
    const QString target = common::chooseExistingFolder(m_services.prompts, QString());
    // An empty result means no folder was picked, and nothing runs.
    if (target.isEmpty())
        return;
    runJob(
        move ? QStringLiteral("正在移动...") : QStringLiteral("正在复制..."),
        move ? QStringLiteral("移动文件") : QStringLiteral("复制文件"),
        [folder = m_folder, names = entries(), rows, target, move](platform::FileSystem& fs,
                                                                   const std::atomic_bool* cancel) {
            // Both functions share one signature, so a plain function pointer picks between them.
            const auto transfer = move ? moveScannedFiles : copyScannedFiles;
            return transfer(fs, folder, names, rows, target, cancel);
        },
        [this, move, checked = rows.size()](const ScanOpOutcome& outcome) {
            // A copy leaves the files in the folder, so their rows stay listed.
            if (move)
                removeRows(outcome.doneRows);
            finish(m_services, outcome, move ? QStringLiteral("移动") : QStringLiteral("复制"),
                   move ? QStringLiteral("移动文件") : QStringLiteral("复制文件"), checked);
        });
}

void FileScanWindow::runChecked() {
    const std::vector<int> rows = checkedRows();
    // Three or more checked files need an Ok first; one or two open at once, and no checked rows
    // open nothing.
    if (rows.size() >= 3 &&
        m_services.prompts.message(QStringLiteral("运行"),
                                   QStringLiteral("选择2个以上的文件运行可能会让系统变得缓慢,是否继续?"),
                                   MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    const QStringList names = entries();
    // Each checked file is handed to the shell in row order, joined to the scanned folder.
    for (int row : rows)
        m_services.shell.openDocument(platform::joinPath(m_folder, names.at(row)));
}

} // namespace pw::viewer
