/*
 * Drives undo from the user's side. undoWithQuestion resolves command ids to history entries, asks
 * for confirmation, then runs undoCommands as a window job with a progress box and a closing
 * summary. UndoHistoryWindow lists the history newest first and turns a selected row into the ids
 * of that command and every newer undoable one. installUndoCommands creates the history file under
 * the log folder, makes it the active history for as long as the host window lives, and binds two
 * menu commands to these paths.
 */
#include "undohistorywindow.h"

#include "browser/ui/windowparts.h"
#include "common/prompts.h"
#include "core/appsession.h"
#include "core/commandhost.h"
#include "core/progressbox.h"
#include "core/ui/jobrunner.h"
#include "history/undo.h"
#include "history/undohistory.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace pw::history {

namespace {

const QString kTitle = QStringLiteral("撤销");

// Shows at most 20 skipped lines, then a total. With 25 skips, 20 lines follow, then a line naming
// all 25.
QString closingText(const UndoReport& report) {
    QString text = report.cancelled ? QStringLiteral("撤销已取消,已撤销 %1 个步骤。").arg(report.undone)
                                    : QStringLiteral("已撤销 %1 个步骤。").arg(report.undone);
    if (!report.skipped.isEmpty()) {
        QStringList shown = report.skipped.mid(0, 20);
        if (report.skipped.size() > 20)
            shown << QStringLiteral("等 %1 个步骤").arg(report.skipped.size());
        text += QStringLiteral("\n\n以下步骤没有撤销,仍保留在撤销历史中,可以以后再试:\n") +
                shown.join(QLatin1Char('\n'));
    }
    return text;
}

} // namespace

void undoWithQuestion(QWidget& owner, core::CommandHost& host, UndoHistory& history,
                      const std::vector<qint64>& ids, std::function<void()> finished) {
    // Commands are looked up only to word the question. Ids missing from the history are dropped
    // here, while the job receives the original ids.
    std::vector<HistoryCommand> commands;
    for (qint64 id : ids)
        if (std::optional<HistoryCommand> c = history.command(id))
            commands.push_back(std::move(*c));
    // Every early return still calls finished, so a caller such as the history window reloads on
    // any outcome.
    if (commands.empty()) {
        host.prompts().message(kTitle, QStringLiteral("没有可以撤销的命令。"),
                               common::MessageIcon::Information, common::MessageButtons::Ok);
        if (finished)
            finished();
        return;
    }
    if (host.prompts().message(kTitle, undoQuestion(commands), common::MessageIcon::Question,
                               common::MessageButtons::OkCancel) != common::MessageAnswer::Ok) {
        if (finished)
            finished();
        return;
    }
    // Shared by the job and the completion callback: the job fills it in, the callback reads it.
    auto report = std::make_shared<UndoReport>();
    // Plain pointers are captured, so the job lambda does not hold the host itself.
    platform::FileSystem* fs = &host.fileSystem();
    const core::LogWriter* log = &host.session().log();
    core::runWindowJob(
        {host.jobs(), host.progressBox(), host.prompts(), host.fileSystem()}, owner,
        [&history, ids, report, fs, log](core::JobContext& context) {
            core::Job& job = context.job;
            core::ProgressBox& progress = context.progress;
            progress.show(QStringLiteral("正在撤销..."), kTitle);
            QElapsedTimer sinceText;
            UndoHooks hooks;
            hooks.cancel = job.cancelFlag();
            hooks.onStep = [&](const QString& item, int done, int total) {
                // Progress text changes at most once every 40 ms. The first call always passes,
                // because the timer starts invalid. done is zero-based, so the first step shows as
                // 1/total.
                if (sinceText.isValid() && sinceText.elapsed() < 40)
                    return;
                sinceText.start();
                progress.setText(QStringLiteral("正在撤销 %1/%2\n").arg(done + 1).arg(total) + item);
            };
            *report = undoCommands(history, ids, *fs, homeTrashFolder(), hooks);
            progress.close();
            log->write(QStringLiteral("完成 撤销 %1 个步骤,跳过 %2 个")
                           .arg(report->undone)
                           .arg(report->skipped.size()),
                       core::LogKind::FileOperation);
        },
        [&host, report, finished = std::move(finished)](bool) {
            // The callback's bool is ignored, so lists are refreshed and the summary is shown
            // after a cancel as well as after a full run. The icon is a warning whenever any step
            // was skipped.
            host.refreshLists();
            host.prompts().message(kTitle, closingText(*report),
                                   report->skipped.isEmpty() ? common::MessageIcon::Information
                                                             : common::MessageIcon::Warning,
                                   common::MessageButtons::Ok);
            if (finished)
                finished();
        });
}

// Builds the list and buttons, then fills the list via reload, which leaves the undo button
// disabled until a row is chosen.
UndoHistoryWindow::UndoHistoryWindow(core::CommandHost& host, UndoHistory& history, QWidget* parent)
    : QDialog(parent), m_host(host), m_history(history) {
    setObjectName(QStringLiteral("frmUndoHistory"));
    setWindowTitle(QStringLiteral("撤销历史"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstHistory"));
    m_list->setAccessibleName(QStringLiteral("撤销历史"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QStringLiteral("时间"), QStringLiteral("命令"), QStringLiteral("项目数"),
                             QStringLiteral("名称"), QStringLiteral("状态")});
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_undo = new QPushButton(QStringLiteral("撤销到此(&U)"), this);
    m_undo->setObjectName(QStringLiteral("cmdUndo"));
    m_undo->setToolTip(QStringLiteral("撤销选中的命令和它之后的所有命令,从新到旧"));
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    buttons->addWidget(m_undo);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_undo, &QPushButton::clicked, this, &UndoHistoryWindow::undoChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_undo->setEnabled(!m_list->selectedItems().isEmpty()); });
    resize(760, 420);
    reload();
}

// Clearing drops the selection, so the undo button is disabled again at the end.
void UndoHistoryWindow::reload() {
    m_list->clear();
    const std::vector<HistoryCommand> commands = m_history.commands();
    // Newest first, as they are undone.
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, it->when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        row->setText(1, it->title);
        // The items it worked on: steps that failed or were never taken do not count.
        row->setText(
            2, QString::number(std::count_if(it->steps.begin(), it->steps.end(), [](const HistoryStep& s) {
                // Every state except NotDone counts, including steps only begun.
                return s.state != HistoryStep::NotDone;
            })));
        row->setText(3, it->firstNames(3).join(QStringLiteral(", ")));
        row->setText(4, it->stateText());
        // The command id rides on column 0, so undoChosen can map a row back to its command.
        row->setData(0, Qt::UserRole, it->id);
    }
    m_undo->setEnabled(false);
    for (int c = 0; c < 5; ++c)
        m_list->resizeColumnToContents(c);
}

void UndoHistoryWindow::undoChosen() {
    const QList<QTreeWidgetItem*> chosen = m_list->selectedItems();
    if (chosen.isEmpty())
        return;
    const qint64 id = chosen.constFirst()->data(0, Qt::UserRole).toLongLong();
    // The chosen one and every newer one that still has something to undo, newest first.
    std::vector<qint64> ids;
    // Undoable ids come newest first, and the loop stops at the first one below the chosen id, so
    // ids are taken to rise with each newer command. With undoable [9, 7, 4, 2], choosing 7 gives
    // [9, 7]. Choosing 5, which has nothing left to undo, also gives [9, 7].
    for (qint64 candidate : undoableCommands(m_history)) {
        if (candidate < id)
            break;
        ids.push_back(candidate);
    }
    // Reloads when the undo finishes, whichever way the question was answered.
    undoWithQuestion(*this, m_host, m_history, ids, [this] { reload(); });
}

namespace {

// Parented to the host window, so it is destroyed with that window. While it lives, its history is
// the active one, and the destructor unsets it before the member is destroyed.
class UndoCommandsOwner : public QObject {
public:
    UndoCommandsOwner(browser::WindowParts& window, const QString& file)
        : QObject(window.hostWindow()), history(file, [log = &window.session().log()](const QString& line) {
              // Lines the history reports go to the software log.
              log->write(line, core::LogKind::Software);
          }) {
        setActiveHistory(&history);
    }
    ~UndoCommandsOwner() override { setActiveHistory(nullptr); }
    UndoHistory history;
};

} // namespace

void installUndoCommands(browser::WindowParts& window) {
    auto* owner = new UndoCommandsOwner(window, window.session().installation().logFolder() +
                                                    QStringLiteral("/UndoHistory.txt"));
    UndoHistory& history = owner->history;
    // Undoes only the newest undoable command. With none, an empty list reaches undoWithQuestion,
    // which shows the nothing-to-undo message.
    window.bindCommand(QStringLiteral("mnuFileUndo"), [&window, &history] {
        const std::vector<qint64> ids = undoableCommands(history);
        undoWithQuestion(*window.hostWindow(), window, history,
                         ids.empty() ? ids : std::vector<qint64>{ids.front()});
    });
    window.bindCommand(QStringLiteral("mnuFileUndoHistory"), [&window, &history] {
        // Deleted when closed. It is application modal, but show() returns at once.
        auto* dialog = new UndoHistoryWindow(window, history, window.hostWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    });
}

} // namespace pw::history
