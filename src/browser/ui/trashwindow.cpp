/*
 * Shows the items of the trash places in a sortable list, restores them to their original folders
 * or deletes them for good, and refuses paste and dropped files with a reason on the status line.
 * Reading, restoring and deleting each go through runJob: the work lambda gets the job and its
 * progress box and fills a result held by shared_ptr, and the done lambda then reloads the list,
 * reports failures and sets the status line. Every command returns early while isWorking, and
 * updateControls keeps the buttons and menu entries off meanwhile.
 */
#include "trashwindow.h"

#include "browser/fileinformation.h"
#include "browser/trashmodel.h"
#include "common/filenames.h"
#include "core/appsession.h"
#include "core/commandhost.h"
#include "core/jobs/job.h"
#include "core/jobs/jobseams.h"
#include "core/logwriter.h"
#include "core/platform/entryfacts.h"
#include "core/ui/jobrunner.h"
#include "filelistview.h"
#include "history/undo.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace pw::browser {

// Serves as the window title, the job caption, the drive list's trash entry and the heading of the
// empty-trash question.
const QString TrashWindow::kTitle = QStringLiteral("回收站");

namespace {

// %1 takes the refused command's name; used as the status tip of the disabled menu entries and by
// showRefusal for keys and drops.
const QString kRefusal = QStringLiteral("回收站中不能%1: 回收站只收用“移到回收站”送来的项目");

// Names kept in GBK bytes stand out as they do in the file list.
class TrashNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the name column uses this delegate; the text colour is set in all three colour groups
    // so the mark stays when the window is inactive or disabled.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(TrashModel::NameFormRole).toInt() != int(common::NameForm::Gbk))
            return;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            option->palette.setColor(group, QPalette::Text, nameMarkColour(option->palette, group));
    }
};

// The original path when it is known, else the name inside the trash.
QString shownItem(const platform::TrashItem& item) {
    return common::shownText(item.originalPath.isEmpty() ? item.name : item.originalPath);
}

// Up to 20 lines, then how many more.
QString listed(const QStringList& lines) {
    // Example: 25 failures give 20 lines and one line counting 5 more.
    constexpr int kShown = 20;
    QStringList shown = lines.mid(0, kShown);
    if (lines.size() > kShown)
        shown << QStringLiteral("... 另有 %1 项").arg(lines.size() - kShown);
    return shown.join(QLatin1Char('\n'));
}

bool taken(const QString& path) {
    // Any existing entry counts as taken; the path is looked up without following links.
    return platform::entryFacts(path, platform::FollowLinks::No).has_value();
}

// "a (2).txt", the first number whose name is free in the folder.
QString freeName(const QString& folder, const QString& name) {
    // The last dot splits name and type, and a dot at position 0 means no type. Examples: "a.txt"
    // gives "a (2).txt", "archive.tar.gz" gives "archive.tar (2).gz", ".profile" gives ".profile
    // (2)". If the numbers 2 to 9999 are all taken, name comes back unchanged.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasType = dot > 0;
    const QString stem = hasType ? name.left(dot) : name;
    const QString type = hasType ? name.mid(dot) : QString();
    for (int n = 2; n < 10000; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + type;
        if (!taken(folder + QLatin1Char('/') + candidate))
            return candidate;
    }
    return name;
}

QString nameOf(const QString& path) {
    // With no slash, lastIndexOf gives -1 and the whole path is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Filled by the work lambda and read by the done lambda through a shared_ptr: done counts
// successes, failures holds "item (reason)" lines, skipped the items whose new name the user
// declined to give.
struct WorkResult {
    int done = 0;
    QStringList failures;
    QStringList skipped;
};

void dropGoneSizes(const std::vector<platform::TrashItem>& items) {
    // Each distinct trash folder is handed on once, however many items it holds.
    QSet<QString> folders;
    for (const platform::TrashItem& item : items)
        folders.insert(item.place.folder);
    for (const QString& folder : std::as_const(folders))
        platform::dropGoneDirectorySizes(folder);
}

// Deletes items for good, in order, until a cancel; each one's line goes to lines when given.
void deleteForGood(const std::vector<platform::TrashItem>& items, core::Job& job, core::ProgressBox& progress,
                   platform::FileSystem& fs, core::JobLog* lines, WorkResult& result) {
    // Each deleteFromTrash call gets the job's cancel flag through this work context.
    const platform::WorkContext work{{}, job.cancelFlag()};
    qint64 done = 0;
    QElapsedTimer sinceText; // the box's text changes a few times a second, not per item
    for (const platform::TrashItem& item : items) {
        // A cancel is seen between items: those already deleted stay deleted, the rest are left
        // alone and counted neither as done nor as failed.
        if (job.isCancelled())
            break;
        // The first item always shows because the timer starts invalid; after that the text
        // changes at most once per 40 ms.
        if (!sinceText.isValid() || sinceText.elapsed() >= 40) {
            sinceText.start();
            progress.setText(shownItem(item));
        }
        // The count before the increment: the first item reports 0 of N.
        job.report(shownItem(item), done++, qint64(items.size()));
        const platform::OpResult removed = platform::deleteFromTrash(item, fs, work);
        if (removed) {
            ++result.done;
            if (lines)
                lines->write(QStringLiteral("成功 彻底删除 ") + shownItem(item),
                             core::LogKind::FileOperation);
        } else {
            result.failures << shownItem(item) + QStringLiteral(" (") + removed.error + QLatin1Char(')');
            if (lines)
                lines->write(QStringLiteral("失败 彻底删除 ") + shownItem(item) + QLatin1Char(' ') +
                                 removed.error,
                             core::LogKind::FileOperation);
        }
    }
    // Runs after a cancel too, over all the items given.
    dropGoneSizes(items);
}

} // namespace

// places is called on each reload, so the trash places are worked out afresh every time rather
// than fixed here.
TrashWindow::TrashWindow(core::CommandHost& host, std::function<QList<platform::TrashPlace>()> places,
                         QWidget* parent)
    : QDialog(parent), m_host(host), m_places(std::move(places)) {
    setObjectName(QStringLiteral("frmTrash"));
    setWindowTitle(kTitle);
    setSizeGripEnabled(true);
    m_model = new TrashModel(this);

    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("lstvTrash"));
    m_view->setAccessibleName(QStringLiteral("回收站中的项目"));
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setItemDelegateForColumn(TrashModel::NameColumn, new TrashNameDelegate(m_view));
    m_view->setModel(m_model);
    // There is no proxy model: sorting calls TrashModel's own sort, so the row numbers the
    // selection gives are the model rows that selectedItems passes to m_model->item.
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(TrashModel::DateColumn, Qt::DescendingOrder);
    m_view->header()->resizeSection(TrashModel::NameColumn, 220);
    m_view->header()->resizeSection(TrashModel::FolderColumn, 260);
    m_view->header()->resizeSection(TrashModel::DateColumn, 150);
    // Drops are accepted and both the view and its viewport are filtered so that key presses and
    // drag events reach eventFilter, which then refuses paste and drops with a reason.
    m_view->setAcceptDrops(true);
    m_view->viewport()->setAcceptDrops(true);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TrashWindow::showMenu);
    // Every selection change updates the buttons and shows the selected count, or the summary when
    // nothing is selected.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateControls();
        const int selected = int(m_view->selectionModel()->selectedRows().size());
        if (selected > 0)
            m_status->setText(QStringLiteral("已选择 %1 个项目").arg(selected));
        else
            showSummary();
    });

    m_cmdRestore = new QPushButton(QStringLiteral("还原(&R)"), this);
    m_cmdRestore->setObjectName(QStringLiteral("cmdRestore"));
    m_cmdDelete = new QPushButton(QStringLiteral("彻底删除(&D)"), this);
    m_cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    m_cmdEmpty = new QPushButton(QStringLiteral("清空回收站(&E)"), this);
    m_cmdEmpty->setObjectName(QStringLiteral("cmdEmpty"));
    m_cmdRefresh = new QPushButton(QStringLiteral("刷新(&F)"), this);
    m_cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    // No button becomes the default when focused, so Enter in the list presses none of them.
    for (QPushButton* button : {m_cmdRestore, m_cmdDelete, m_cmdEmpty, m_cmdRefresh, close})
        button->setAutoDefault(false);
    connect(m_cmdRestore, &QPushButton::clicked, this, &TrashWindow::restoreSelected);
    connect(m_cmdDelete, &QPushButton::clicked, this, &TrashWindow::deleteSelected);
    connect(m_cmdEmpty, &QPushButton::clicked, this, &TrashWindow::emptyTrash);
    connect(m_cmdRefresh, &QPushButton::clicked, this, &TrashWindow::reload);
    connect(close, &QPushButton::clicked, this, &TrashWindow::reject);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("sbStatusBar"));
    m_status->setTextFormat(Qt::PlainText);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_cmdRestore, m_cmdDelete, m_cmdEmpty, m_cmdRefresh})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);
    resize(780, 460);

    // updateControls addresses these entries by position: 0 restore, 1 delete, 3 empty, with 2 a
    // separator; the order must stay as built here.
    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("还原(&R)"), this, &TrashWindow::restoreSelected);
    m_menu->addAction(QStringLiteral("彻底删除(&D)"), this, &TrashWindow::deleteSelected);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("清空回收站(&E)"), this, &TrashWindow::emptyTrash);
    m_menu->addAction(QStringLiteral("刷新(&F)"), this, &TrashWindow::reload);
    m_menu->addSeparator();
    // Commands that would put something here are shown off, with their reason.
    for (const QString& what : {QStringLiteral("粘贴"), QStringLiteral("新建文件夹")}) {
        QAction* refused = m_menu->addAction(what);
        refused->setEnabled(false);
        refused->setStatusTip(kRefusal.arg(what));
    }
    connect(m_menu, &QMenu::hovered, this, [this](QAction* action) {
        if (!action->statusTip().isEmpty())
            m_status->setText(action->statusTip());
    });
    auto* del = new QAction(this);
    del->setShortcut(QKeySequence::Delete);
    // The Delete key works only while focus is in the list or its children.
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(del, &QAction::triggered, this, &TrashWindow::deleteSelected);
    m_view->addAction(del);
    updateControls();
}

TrashWindow::~TrashWindow() {
    // A running job is asked to cancel; the destructor does not wait for it.
    if (m_job && !m_job->isFinished())
        m_job->cancel();
}

bool TrashWindow::isWorking() const {
    return m_job && !m_job->isFinished();
}

QString TrashWindow::statusText() const {
    return m_status->text();
}

void TrashWindow::runJob(std::function<void(core::Job&, core::ProgressBox&)> work,
                         std::function<void()> done) {
    // work is moved into the job's lambda, which hands it only the job and progress box from the
    // context; the done lambda updates the controls after the command's own done work, so the
    // buttons follow the new list and selection. A null job gets no caption.
    m_job = core::runWindowJob(
        {m_host.jobs(), m_host.progressBox(), m_host.prompts(), m_host.fileSystem()}, *this,
        [work = std::move(work)](core::JobContext& job) { work(job.job, job.progress); },
        [this, done = std::move(done)](bool) {
            done();
            updateControls();
        },
        this);
    if (m_job)
        m_job->setCaption(kTitle);
}

void TrashWindow::reload() {
    if (isWorking())
        return;
    // listing is shared between the work lambda and the done lambda; the places are taken here by
    // calling m_places, and only the file system pointer goes to the work.
    auto listing = std::make_shared<platform::TrashListing>();
    const QList<platform::TrashPlace> places = m_places();
    platform::FileSystem* fs = &m_host.fileSystem();
    runJob(
        [listing, places, fs](core::Job& job, core::ProgressBox& progress) {
            // The listing reports progress with no known total, so 0 is passed as the total.
            progress.show(QStringLiteral("正在读取回收站..."), kTitle);
            *listing = platform::listTrash(places, *fs, job.cancelFlag(),
                                           [&job](qint64 done, qint64) { job.report(QString(), done, 0); });
            progress.close();
        },
        [this, listing] {
            m_model->setItems(std::move(listing->items));
            showSummary();
            // Notes of a cancelled reading and of unreadable places are added after the summary,
            // in that order.
            if (listing->cancelled)
                m_status->setText(m_status->text() + QStringLiteral(" (读取已取消, 列表不完整)"));
            if (!listing->failures.isEmpty())
                m_status->setText(m_status->text() + QStringLiteral("; 不能读取: ") +
                                  listing->failures.join(QStringLiteral("; ")));
        });
}

void TrashWindow::showSummary() {
    m_status->setText(m_model->rowCount() == 0 ? QStringLiteral("回收站是空的")
                                               : trashSummary(m_model->rowCount(), m_model->totalSize()));
}

// The selected items, shared with the work that acts on them; none selected: said, and null.
std::shared_ptr<const std::vector<platform::TrashItem>> TrashWindow::selectedOrWarn() {
    // The list is const and shared, so the work lambda and the window see one unchanging copy of
    // the selection.
    auto items = std::make_shared<const std::vector<platform::TrashItem>>(selectedItems());
    if (!items->empty())
        return items;
    m_host.prompts().message(QStringLiteral("没有文件"), QStringLiteral("没有选中任何项目!"),
                             common::MessageIcon::Warning);
    return nullptr;
}

std::vector<platform::TrashItem> TrashWindow::selectedItems() const {
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        rows << index.row();
    // Ascending rows put the items in list order, whatever order the rows were selected in.
    std::sort(rows.begin(), rows.end());
    std::vector<platform::TrashItem> items;
    items.reserve(size_t(rows.size()));
    for (int row : rows)
        items.push_back(m_model->item(row));
    return items;
}

void TrashWindow::selectRows(const QList<int>& rows) {
    QItemSelection selection;
    for (int row : rows) {
        const QModelIndex index = m_model->index(row, 0);
        // Each row is selected across all its columns, from 0 to ColumnCount - 1.
        selection.select(index, index.siblingAtColumn(TrashModel::ColumnCount - 1));
    }
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Restore and delete need a selection, emptying needs rows, and all four need no running job.
void TrashWindow::updateControls() {
    const bool idle = !isWorking();
    const bool any = m_view->selectionModel()->hasSelection();
    m_cmdRestore->setEnabled(idle && any);
    m_cmdDelete->setEnabled(idle && any);
    m_cmdEmpty->setEnabled(idle && m_model->rowCount() > 0);
    m_cmdRefresh->setEnabled(idle);
    const QList<QAction*> actions = m_menu->actions();
    actions.at(0)->setEnabled(idle && any);
    actions.at(1)->setEnabled(idle && any);
    actions.at(3)->setEnabled(idle && m_model->rowCount() > 0);
}

void TrashWindow::restoreSelected() {
    if (isWorking())
        return;
    const auto items = selectedOrWarn();
    if (!items)
        return;
    auto result = std::make_shared<WorkResult>();
    platform::FileSystem* fs = &m_host.fileSystem();
    common::UserPrompts* prompts = &m_host.prompts();
    const core::LogWriter* log = &m_host.session().log();
    runJob(
        [items, result, fs, prompts, log](core::Job& job, core::ProgressBox& progress) {
            core::JobLog lines(job, *log);
            progress.show(QStringLiteral("正在还原..."), QStringLiteral("还原"));
            qint64 done = 0;
            history::CommandRecord record(QStringLiteral("还原"));
            QElapsedTimer sinceText; // the box's text changes a few times a second, not per item
            for (const platform::TrashItem& item : *items) {
                if (job.isCancelled())
                    break;
                if (!sinceText.isValid() || sinceText.elapsed() >= 40) {
                    sinceText.start();
                    progress.setText(shownItem(item));
                }
                job.report(shownItem(item), done++, qint64(items->size()));
                // Items that cannot be restored count as failures with their problem and are not
                // attempted.
                if (!item.canRestore()) {
                    result->failures << shownItem(item) + QStringLiteral(" (") + item.problem +
                                            QLatin1Char(')');
                    continue;
                }
                // Each attempt, including retries with a new name, is passed the same
                // CommandRecord.
                platform::RestoreOutcome outcome = history::recordedRestore(&record, item, *fs);
                // A name taken in the original folder: the user gives another, or skips it.
                while (outcome.result == platform::RestoreResult::NameTaken) {
                    const QString folder = item.originalFolder();
                    const QString takenName = nameOf(outcome.restoredTo);
                    std::optional<QString> answer;
                    // The question runs on the owner's side through callOwner; a failed call, a
                    // cancel or a blank name skips the item, and a new name that is taken again
                    // loops back with that name. Example: "a.txt" taken suggests "a (2).txt".
                    const bool asked = job.callOwner(
                        [&] {
                            answer = prompts->input(
                                QStringLiteral("还原"),
                                QStringLiteral("“%1”中已有“%2”。\n请为还原的项目输入另一个名称:")
                                    .arg(common::shownText(folder), common::shownText(takenName)),
                                freeName(folder, takenName));
                        },
                        true);
                    if (!asked || !answer || answer->trimmed().isEmpty()) {
                        result->skipped << shownItem(item);
                        break;
                    }
                    outcome = history::recordedRestore(&record, item, *fs, *answer);
                }
                // A skipped item is left as NameTaken and so lands in neither done nor failures.
                if (outcome.result == platform::RestoreResult::Restored) {
                    ++result->done;
                    lines.write(QStringLiteral("成功 还原 ") + common::shownText(outcome.restoredTo),
                                core::LogKind::FileOperation);
                } else if (outcome.result == platform::RestoreResult::Failed) {
                    result->failures << shownItem(item) + QStringLiteral(" (") + outcome.reason +
                                            QLatin1Char(')');
                    lines.write(QStringLiteral("失败 还原 ") + shownItem(item) + QLatin1Char(' ') +
                                    outcome.reason,
                                core::LogKind::FileOperation);
                }
            }
            dropGoneSizes(*items);
            progress.close();
        },
        [this, result] {
            // The main lists are refreshed too, since restored items reappear in their folders.
            m_host.refreshLists();
            reload();
            if (!result->failures.isEmpty())
                m_host.prompts().message(QStringLiteral("还原"),
                                         QStringLiteral("以下项目没有还原:\n") + listed(result->failures),
                                         common::MessageIcon::Warning);
            m_status->setText(QStringLiteral("已还原 %1 个项目").arg(result->done) +
                              (result->skipped.isEmpty()
                                   ? QString()
                                   : QStringLiteral(", 跳过 %1 个").arg(result->skipped.size())));
        });
}

void TrashWindow::deleteSelected() {
    if (isWorking())
        return;
    const auto items = selectedOrWarn();
    if (!items)
        return;
    // Nothing is deleted unless the user answers Ok.
    if (m_host.prompts().message(
            QStringLiteral("彻底删除"),
            QStringLiteral("确定要彻底删除选择的 %1 个项目吗?\n此操作不能撤销").arg(items->size()),
            common::MessageIcon::Question, common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
        return;
    auto result = std::make_shared<WorkResult>();
    platform::FileSystem* fs = &m_host.fileSystem();
    const core::LogWriter* log = &m_host.session().log();
    const QString caption = QStringLiteral("彻底删除");
    runJob(
        [items, result, fs, log, caption](core::Job& job, core::ProgressBox& progress) {
            core::JobLog lines(job, *log);
            progress.show(QStringLiteral("正在删除..."), caption);
            deleteForGood(*items, job, progress, *fs, &lines, *result);
            progress.close();
        },
        [this, result, caption] {
            // The list is re-read even after a cancel, so the items deleted so far drop out of it.
            reload();
            if (!result->failures.isEmpty())
                m_host.prompts().message(caption,
                                         QStringLiteral("以下项目没有删除:\n") + listed(result->failures),
                                         common::MessageIcon::Warning);
            m_status->setText(QStringLiteral("已彻底删除 %1 个项目").arg(result->done));
        });
}

void TrashWindow::emptyTrash() {
    if (isWorking())
        return;
    if (m_model->rowCount() == 0) {
        // An empty list is said on the status line with no question asked.
        m_status->setText(QStringLiteral("回收站是空的"));
        return;
    }
    const QString text = QStringLiteral("确定要清空回收站吗?\n共 %1 个项目, 总计 %2\n此操作不能撤销")
                             .arg(m_model->rowCount())
                             .arg(sizeText(m_model->totalSize()));
    if (m_host.prompts().message(kTitle, text, common::MessageIcon::Question,
                                 common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
        return;
    // All items listed at confirmation time are taken; per-item lines are not logged here, only
    // one summary line with the number deleted.
    auto items = std::make_shared<const std::vector<platform::TrashItem>>(m_model->items());
    auto result = std::make_shared<WorkResult>();
    platform::FileSystem* fs = &m_host.fileSystem();
    const core::LogWriter* log = &m_host.session().log();
    runJob(
        [items, result, fs, log](core::Job& job, core::ProgressBox& progress) {
            core::JobLog lines(job, *log);
            progress.show(QStringLiteral("正在清空回收站..."), QStringLiteral("清空回收站"));
            deleteForGood(*items, job, progress, *fs, nullptr, *result);
            // After a cancel the count covers only the items actually deleted.
            lines.write(QStringLiteral("成功 清空回收站 %1 个项目").arg(result->done),
                        core::LogKind::FileOperation);
            progress.close();
        },
        [this, result] {
            reload();
            if (!result->failures.isEmpty())
                m_host.prompts().message(QStringLiteral("清空回收站"),
                                         QStringLiteral("以下项目没有删除:\n") + listed(result->failures),
                                         common::MessageIcon::Warning);
            m_status->setText(QStringLiteral("已彻底删除 %1 个项目").arg(result->done));
        });
}

void TrashWindow::showRefusal(const QString& what) {
    m_status->setText(kRefusal.arg(what));
}

void TrashWindow::showMenu(const QPoint& at) {
    // Run first so the menu entries match the current selection and job state.
    updateControls();
    m_menu->exec(m_view->viewport()->mapToGlobal(at));
}

bool TrashWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    // Only paste is swallowed; other keys go on as usual.
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            showRefusal(QStringLiteral("粘贴"));
            return true;
        }
        break;
    }
    case QEvent::DragEnter: {
        // Refused, with the reason: the drop would put files into the trash behind its back.
        static_cast<QDragEnterEvent*>(event)->ignore();
        showRefusal(QStringLiteral("放入文件"));
        return true;
    }
    case QEvent::Drop:
        // Returning true keeps both drag events from the view, so no drop is ever taken.
        static_cast<QDropEvent*>(event)->ignore();
        showRefusal(QStringLiteral("放入文件"));
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool TrashWindow::event(QEvent* event) {
    // A dialog has no status bar of its own for the menus' tips: they go to the status line.
    if (event->type() == QEvent::StatusTip) {
        // An empty tip, sent when the pointer leaves an entry, leaves the status line as it was.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (!tip.isEmpty())
            m_status->setText(tip);
        return true;
    }
    return QDialog::event(event);
}

void TrashWindow::reject() {
    // While a job runs, Escape or Close cancels it and keeps the window open; a press after the
    // job ends closes it.
    if (isWorking()) {
        m_job->cancel();
        return;
    }
    QDialog::reject();
}

} // namespace pw::browser
