/*
 * Converts file names from a chosen legacy encoding to UTF-8 for the given names in one folder,
 * optionally with their subfolders. preview plans every entry into NameEncodingListModel, which
 * shows each row's state and lets the user tick the rows that can convert. start runs the ticked
 * rows as a job beside the window, then applyRun writes the outcome back into the model and m_undo
 * keeps the done steps. undo reverses them, through the undo history when the start got an entry
 * there and directly otherwise. followSteps keeps m_names matching the names on disk, so each
 * later preview finds the files.
 */
#include "nameencodingwindow.h"

#include "common/filenames.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "core/appsession.h"
#include "core/commandhost.h"
#include "core/jobs/job.h"
#include "core/jobs/jobseams.h"
#include "core/logwriter.h"
#include "core/platform/filesystem.h"
#include "core/progressbox.h"
#include "core/ui/infobox.h"
#include "core/ui/jobrunner.h"
#include "history/undo.h"
#include "rename/renamebatch.h"
#include "rename/ui/renamelistmodel.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeView>
#include <QVBoxLayout>

namespace pw::rename {

namespace {

// Used as the window title, the progress title, the start's message title and the name of the
// history record.
const QString kTitle = QStringLiteral("转换文件名编码");

// Auto-default is off so a focused button does not take Enter from cmdStart, which is the one
// default button.
QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Joins folder and name and passes the path through common::shownText, for the undo prompts.
QString shownPath(const QString& folder, const QString& name) {
    return common::shownText(platform::joinPath(folder, name));
}

} // namespace

// The rows of lstvNameEncoding: old name as shown (with the row's tick), new name, state,
// folder.
class NameEncodingListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A flat table: any valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }

    // Only column 0 of a tickable row gets a check box: a row in the Converts state that has not
    // been converted in this window.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && index.column() == 0 && isTickable(size_t(index.row())))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    // A row is red when its last start failed or its state is neither Converts nor AlreadyUtf8. It
    // is amber when it can convert with a doubt and has no result yet, and grey when it is already
    // UTF-8 and was not renamed here. Once a start has set a result, that text replaces the state
    // text and the tooltip.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const size_t i = size_t(index.row());
        const NameConversion& row = m_rows[i];
        // An empty reference when no start has run yet.
        const QString& result = resultOf(i);
        const bool marked = hasFailed(i) || (row.state != ConversionState::Converts &&
                                             row.state != ConversionState::AlreadyUtf8);
        const bool doubted =
            result.isEmpty() && row.state == ConversionState::Converts && row.doubt != ConversionDoubt::None;
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case 0:
                return row.shownName;
            case 1:
                return row.newName;
            case 2:
                return stateOf(int(i));
            case 3:
                return common::shownText(row.entry.folder);
            }
            return {};
        case Qt::CheckStateRole:
            // Rows that cannot be ticked return no check state at all, so the view draws no box.
            if (index.column() != 0 || !isTickable(i))
                return {};
            return row.ticked ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
            return result.isEmpty() ? stateToolTip(row, m_encoding) : result;
        case Qt::ForegroundRole:
            if (marked)
                return QBrush(QColor(0xB0, 0x00, 0x00));
            if (doubted)
                return QBrush(QColor(0x90, 0x60, 0x00));
            if (row.state == ConversionState::AlreadyUtf8 && result.isEmpty())
                return QBrush(QColor(0x70, 0x70, 0x70));
            return {};
        case Qt::BackgroundRole:
            if (marked)
                return QBrush(QColor(0xFF, 0xE0, 0xE0));
            return doubted ? QVariant(QBrush(QColor(0xFF, 0xF4, 0xD0))) : QVariant();
        }
        return {};
    }

    // Only ticks can be edited. The CheckStateRole in the emitted change makes the connection in
    // buildLayout recount the summary.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 ||
            !isTickable(size_t(index.row())))
            return false;
        // Any value other than Qt::Checked, including partially checked, unticks the row.
        m_rows[size_t(index.row())].ticked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const headers[] = {"旧名称", "新名称", "状态", "位置"};
        return section >= 0 && section < 4 ? QString::fromUtf8(headers[section]) : QVariant();
    }

    // The result of the last start wins over the planned state text.
    QString stateOf(int i) const {
        const QString& result = resultOf(size_t(i));
        return result.isEmpty() ? stateText(m_rows[size_t(i)], m_encoding) : result;
    }

    // Results and failures are cleared too, so a new plan shows only planned states and colours.
    void setRows(std::vector<NameConversion> rows, NameEncoding encoding) {
        beginResetModel();
        m_rows = std::move(rows);
        m_encoding = encoding;
        m_results.clear();
        m_failed.clear();
        endResetModel();
    }
    // After a start: renamed rows carry their new names, failed ones the reason, and every
    // row its folder as it is called now.
    void applyRun(const ConversionRun& run) {
        // Renames done in a run can include folders, so each row's folder is followed to its
        // current path. The lookup is done once per distinct folder and cached in folderNow.
        const PathFollower follower(run.done);
        m_results.resize(m_rows.size());
        m_failed.resize(m_rows.size());
        QHash<QString, QString> folderNow; // the rows of one folder follow it once
        for (size_t i = 0; i < m_rows.size(); ++i) {
            NameConversion& row = m_rows[i];
            // With nothing done there is nothing to follow.
            if (!follower.isEmpty()) {
                auto known = folderNow.constFind(row.entry.folder);
                if (known == folderNow.cend())
                    known = folderNow.insert(row.entry.folder, follower.follow(row.entry.folder));
                row.entry.folder = known.value();
            }
            // A renamed row takes its new name, counts as already UTF-8 and is unticked; its 已转换
            // result then makes isTickable false. The renamed check comes first, so a row found in
            // both maps counts as renamed.
            if (const auto renamed = run.renamedRows.constFind(int(i)); renamed != run.renamedRows.cend()) {
                row.entry.name = renamed.value();
                row.shownName = renamed.value();
                row.state = ConversionState::AlreadyUtf8;
                row.ticked = false;
                m_results[i] = QStringLiteral("已转换");
                m_failed[i] = 0;
            } else if (const auto failed = run.failures.constFind(int(i)); failed != run.failures.cend()) {
                m_results[i] = QStringLiteral("失败: ") + failed.value();
                m_failed[i] = 1;
            }
        }
        // One change covers all rows and columns. It names no roles, so the buildLayout connection
        // does not recount; finishStart calls updateControls itself.
        if (!m_rows.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, 3));
    }

    const std::vector<NameConversion>& rows() const { return m_rows; }

private:
    bool isTickable(size_t i) const {
        // Compares against the result text that applyRun sets for renamed rows.
        return m_rows[i].state == ConversionState::Converts && resultOf(i) != QStringLiteral("已转换");
    }
    const QString& resultOf(size_t i) const {
        // A static empty string lets a reference be returned before the first start, while
        // m_results is still empty.
        static const QString none;
        return m_results.empty() ? none : m_results[i];
    }
    bool hasFailed(size_t i) const { return !m_failed.empty() && m_failed[i]; }

    std::vector<NameConversion> m_rows;
    // What happened at the last start (empty: the state says it); empty before any start.
    std::vector<QString> m_results;
    // Parallel to m_results: 1 where the last start failed for that row. Empty before any start.
    std::vector<char> m_failed;
    // Passed to the state texts and tooltips so they can name the source encoding.
    NameEncoding m_encoding = NameEncoding::Gb18030;
};

NameEncodingWindow::NameEncodingWindow(core::CommandHost& host, const QString& folder,
                                       const QStringList& names, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_host(host),
      m_folder(folder), m_names(names) {
    setObjectName(QStringLiteral("frmNameEncoding"));
    setWindowTitle(kTitle);
    m_model = new NameEncodingListModel(this);
    buildLayout();
    // The window is kept above others while the host window is in front.
    if (host.isWindowInFront())
        core::setWindowOnTop(this, true);
    // Fills the list at once from the first encoding in the combo box.
    preview();
}

NameEncodingWindow::~NameEncodingWindow() = default;

void NameEncodingWindow::buildLayout() {
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* from = new QLabel(QStringLiteral("原来的编码(&E):"), this);
    m_cbEncoding = new QComboBox(this);
    m_cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    m_cbEncoding->setAccessibleName(QStringLiteral("原来的编码"));
    // Each item stores its encoding as an int; encoding() reads it back.
    for (NameEncoding encoding : kNameEncodings)
        m_cbEncoding->addItem(encodingCaption(encoding), int(encoding));
    from->setBuddy(m_cbEncoding);
    top->addWidget(from);
    top->addWidget(m_cbEncoding);
    auto* to = new QLabel(QStringLiteral("转换为: UTF-8"), this);
    to->setObjectName(QStringLiteral("lblTarget"));
    top->addWidget(to);
    top->addSpacing(16);
    m_chkSubFolders = new QCheckBox(QStringLiteral("包括子文件夹及其中的文件(&F)"), this);
    m_chkSubFolders->setObjectName(QStringLiteral("chkSubFolders"));
    top->addWidget(m_chkSubFolders);
    top->addStretch();
    root->addLayout(top);

    // Widths are given for the first three columns only; the folder column keeps its default.
    m_list =
        newFileListView(QStringLiteral("lstvNameEncoding"), m_model, {{0, 200}, {1, 200}, {2, 170}}, this);
    root->addWidget(m_list, 1);

    m_lblSummary = new QLabel(this);
    m_lblSummary->setObjectName(QStringLiteral("lblSummary"));
    root->addWidget(m_lblSummary);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    m_cmdStart = button(QStringLiteral("开始(&S)"), QStringLiteral("cmdStart"), this);
    m_cmdStart->setToolTip(QStringLiteral("开始转换文件名编码"));
    m_cmdStart->setDefault(true);
    m_cmdUndo = button(QStringLiteral("撤销(&U)"), QStringLiteral("cmdUndo"), this);
    m_cmdUndo->setToolTip(QStringLiteral("撤销刚才的转换"));
    m_cmdClose = button(QStringLiteral("关闭(&C)"), QStringLiteral("cmdClose"), this);
    for (QPushButton* b : {m_cmdStart, m_cmdUndo, m_cmdClose})
        bottom->addWidget(b);
    root->addLayout(bottom);

    // Any change of encoding or subfolder choice replans the whole list, which drops ticks and
    // earlier results.
    connect(m_cbEncoding, &QComboBox::currentIndexChanged, this, &NameEncodingWindow::preview);
    connect(m_chkSubFolders, &QCheckBox::toggled, this, &NameEncodingWindow::preview);
    connect(m_cmdStart, &QPushButton::clicked, this, &NameEncodingWindow::start);
    connect(m_cmdUndo, &QPushButton::clicked, this, &NameEncodingWindow::undo);
    connect(m_cmdClose, &QPushButton::clicked, this, &NameEncodingWindow::reject);
    // Only tick edits update the summary from here; a full reset or applyRun is followed by an
    // explicit updateControls.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::CheckStateRole))
                    updateControls();
            });
    // The window opens at least 760 by 480, or larger if its layout needs it.
    resize(QSize(760, 480).expandedTo(sizeHint()));
}

NameEncoding NameEncodingWindow::encoding() const {
    return NameEncoding(m_cbEncoding->currentData().toInt());
}

void NameEncodingWindow::preview() {
    // Entries are gathered again each time from m_folder and m_names, which followSteps keeps
    // current after starts and undos.
    m_model->setRows(
        planConversion(gatherEntries(m_folder, m_names, m_chkSubFolders->isChecked()), encoding()),
        encoding());
    updateControls();
}

// Counts rows by planned state. A failed row keeps its Converts state, so it still counts as
// convertible. Example: five rows, three Converts with two ticked, one AlreadyUtf8, one other,
// show totals 5, 3, 2, 1, 1. Start is enabled only with a ticked row, and undo only with a kept
// record.
void NameEncodingWindow::updateControls() {
    int converts = 0, ticked = 0, unchanged = 0, marked = 0;
    for (const NameConversion& row : m_model->rows()) {
        if (row.state == ConversionState::Converts) {
            ++converts;
            ticked += row.ticked ? 1 : 0;
        } else if (row.state == ConversionState::AlreadyUtf8) {
            ++unchanged;
        } else {
            ++marked;
        }
    }
    m_lblSummary->setText(QStringLiteral("共 %1 项: 可转换 %2 项(已勾选 %3 项), 不变 %4 项, 不能转换 %5 项")
                              .arg(m_model->rowCount())
                              .arg(converts)
                              .arg(ticked)
                              .arg(unchanged)
                              .arg(marked));
    m_cmdStart->setEnabled(ticked > 0);
    m_cmdUndo->setEnabled(!m_undo.empty());
}

// Renames the entries of m_names that the steps renamed directly in m_folder: before to after
// going forward, after to before going back. The hash is filled from the end so that, for a
// repeated name, the first place wins, since insert overwrites.
void NameEncodingWindow::followSteps(const std::vector<RenameStep>& steps, bool back) {
    QHash<QString, qsizetype> at; // name -> its place in m_names
    at.reserve(m_names.size());
    for (qsizetype i = m_names.size() - 1; i >= 0; --i)
        at.insert(m_names[i], i);
    for (const RenameStep& step : steps) {
        // Steps in subfolders are skipped, because m_names only lists names directly in m_folder.
        if (step.folder != m_folder)
            continue;
        const auto found = at.constFind(back ? step.after : step.before);
        if (found != at.cend())
            m_names[found.value()] = back ? step.before : step.after;
    }
}

void NameEncodingWindow::runJob(std::function<void(core::Job&, core::ProgressBox&)> work,
                                std::function<void()> done) {
    // The list waits for the work, whose result it shows; the box's 取消 and the window's
    // close cancel it.
    m_job = core::runWindowJob(
        {m_host.jobs(), m_host.progressBox(), m_host.prompts(), m_host.fileSystem()}, *this,
        [work = std::move(work)](core::JobContext& job) { work(job.job, job.progress); },
        [done = std::move(done)](bool) { done(); }, this);
}

// While a start or undo runs, closing or Esc cancels the job and keeps the window open.
void NameEncodingWindow::reject() {
    if (m_job && !m_job->isFinished()) {
        m_job->cancel();
        return;
    }
    QDialog::reject();
}

void NameEncodingWindow::start() {
    // A second start is ignored while a job runs.
    if (m_job && !m_job->isFinished())
        return;
    // The job works on a snapshot of the rows, so later changes to the model cannot reach it.
    auto rows = std::make_shared<const std::vector<NameConversion>>(m_model->rows());
    if (std::none_of(rows->begin(), rows->end(), [](const NameConversion& row) {
            return row.state == ConversionState::Converts && row.ticked;
        }))
        return;
    // The job fills these shared results; the done callback reads them after the job has ended.
    auto run = std::make_shared<ConversionRun>();
    auto historyCommand = std::make_shared<qint64>(0);
    platform::FileSystem* fileSystem = &m_host.fileSystem();
    const core::LogWriter* log = &m_host.session().log();
    runJob(
        [rows, run, historyCommand, fileSystem, log](core::Job& job, core::ProgressBox& progress) {
            progress.show(QStringLiteral("正在转换文件名..."), kTitle);
            // The progress text changes at most once every 40 ms; the timer starts invalid, so the
            // first row is always shown.
            QElapsedTimer sinceText;
            // Collects the steps as one undo-history entry, whose id is kept for undo.
            history::CommandRecord record(kTitle);
            RunHooks hooks;
            hooks.record = &record;
            hooks.cancel = job.cancelFlag();
            hooks.onRow = [&](int i) {
                if (sinceText.isValid() && sinceText.elapsed() < 40)
                    return;
                sinceText.start();
                const NameConversion& row = (*rows)[size_t(i)];
                progress.setText(row.shownName + QStringLiteral(" -> ") + row.newName);
            };
            // Each line goes straight to the log as its rename is done, so that a run cut short
            // leaves a log of what it changed.
            core::LogLines lines(*log, core::LogKind::FileOperation);
            hooks.onDone = [&lines](int, const RenameStep& step) { lines.write(doneLogLine(step)); };
            hooks.onFailed = [&lines, rows](int i, const QString& error) {
                lines.write(failedLogLine((*rows)[size_t(i)].entry, error));
            };
            *run = runConversion(*fileSystem, *rows, hooks);
            *historyCommand = record.id();
            progress.close();
        },
        [this, run, historyCommand] {
            // The history id is replaced only when something was renamed, just as m_undo is in
            // finishStart.
            if (!run->done.empty())
                m_historyCommand = *historyCommand;
            finishStart(*run);
        });
}

void NameEncodingWindow::finishStart(const ConversionRun& run) {
    // A start that renamed nothing keeps the undo of the last one that did.
    if (!run.done.empty())
        m_undo = run.done;
    // m_names follows the renames before the model and the host's lists are refreshed.
    followSteps(run.done, false);
    m_model->applyRun(run);
    updateControls();
    if (!run.failures.isEmpty())
        m_host.prompts().message(kTitle, QStringLiteral("列表中标为失败的文件没有被成功的重命名."),
                                 common::MessageIcon::Warning);
    m_host.refreshLists();
}

// Asks for confirmation with every kept step listed, and does nothing while a job runs or with an
// empty record.
void NameEncodingWindow::undo() {
    if (m_undo.empty() || (m_job && !m_job->isFinished()))
        return;
    QStringList pairs;
    for (const RenameStep& step : m_undo)
        pairs.append(shownPath(step.folder, step.before) + QStringLiteral(" -> ") + step.after);
    if (m_host.prompts().message(
            QStringLiteral("撤销"), QStringLiteral("确定要撤销以下的操作吗?\n\n") + listedLines(pairs),
            common::MessageIcon::Question, common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
        return;

    // record becomes the steps still not undone, later stored in m_undo; tried stays the full list
    // that was attempted, which finishUndo compares against.
    auto record = std::make_shared<std::vector<RenameStep>>(m_undo);
    auto tried = std::make_shared<const std::vector<RenameStep>>(m_undo);
    auto failures = std::make_shared<std::vector<UndoFailure>>();
    platform::FileSystem* fileSystem = &m_host.fileSystem();
    const core::LogWriter* log = &m_host.session().log();
    // The history path runs only with an active history and an id from the last start that renamed
    // something.
    if (history::UndoHistory* undoHistory = history::activeHistory(); undoHistory && m_historyCommand > 0) {
        // The conversion is an entry of the undo history: undone there, it is undone once for both.
        runJob(
            [record, failures, fileSystem, log, undoHistory,
             id = m_historyCommand](core::Job& job, core::ProgressBox& progress) {
                progress.show(QStringLiteral("正在撤销..."), QStringLiteral("撤销"));
                history::UndoHooks hooks;
                hooks.cancel = job.cancelFlag();
                const history::UndoReport report =
                    history::undoCommands(*undoHistory, {id}, *fileSystem, history::homeTrashFolder(), hooks);
                // What the history still holds as done stays in the window's record.
                QHash<QByteArray, QString> reasons;
                // Maps the source path bytes of each skipped step to its reason; skip.step is used
                // one-based, hence the minus one.
                for (const history::UndoReport::Skip& skip : report.skips)
                    if (std::optional<history::HistoryCommand> c = undoHistory->command(skip.command))
                        reasons.insert(c->steps[size_t(skip.step - 1)].from, skip.reason);
                QSet<QByteArray> undone;
                // The steps the history now marks Undone, keyed by their source bytes.
                if (std::optional<history::HistoryCommand> c = undoHistory->command(id))
                    for (const history::HistoryStep& step : c->steps)
                        if (step.state == history::HistoryStep::Undone)
                            undone.insert(step.from);
                core::LogLines lines(*log, core::LogKind::FileOperation);
                std::vector<RenameStep> kept;
                // Each step is matched by its joined folder and old name in bytes. An undone step
                // is logged and dropped. Any other step stays in the record, and becomes a
                // reported failure only when the history gave a reason.
                for (const RenameStep& step : *record) {
                    const QByteArray from =
                        common::bytesFromName(platform::joinPath(step.folder, step.before));
                    if (undone.contains(from)) {
                        lines.write(undoneLogLine(step));
                        continue;
                    }
                    kept.push_back(step);
                    if (reasons.contains(from)) {
                        failures->push_back({step, reasons.value(from)});
                        lines.write(undoFailedLogLine(failures->back()));
                    }
                }
                *record = kept;
                progress.close();
            },
            [this, record, tried, failures] {
                m_undo = *record;
                finishUndo(*tried, *failures);
            });
        return;
    }
    // Direct path: undoConversion returns the failures, and whatever *record holds afterwards
    // becomes m_undo.
    runJob(
        [record, failures, fileSystem, log](core::Job& job, core::ProgressBox& progress) {
            progress.show(QStringLiteral("正在撤销..."), QStringLiteral("撤销"));
            UndoHooks hooks;
            hooks.cancel = job.cancelFlag();
            core::LogLines lines(*log, core::LogKind::FileOperation);
            hooks.onDone = [&lines](const RenameStep& step) { lines.write(undoneLogLine(step)); };
            hooks.onFailed = [&lines](const UndoFailure& failure) {
                lines.write(undoFailedLogLine(failure));
            };
            *failures = undoConversion(*fileSystem, *record, hooks);
            progress.close();
        },
        [this, record, tried, failures] {
            m_undo = *record;
            finishUndo(*tried, *failures);
        });
}

// Steps of tried whose folder and new name are no longer in m_undo count as undone. Example: tried
// A to A2 and B to B2, with m_undo still holding B to B2, gives undone = {A to A2}. m_names then
// turns A2 back into A.
void NameEncodingWindow::finishUndo(const std::vector<RenameStep>& tried,
                                    const std::vector<UndoFailure>& failures) {
    // What left the record was renamed back.
    QSet<QString> kept;
    for (const RenameStep& step : m_undo)
        kept.insert(platform::joinPath(step.folder, step.after));
    std::vector<RenameStep> undone;
    for (const RenameStep& step : tried)
        if (!kept.contains(platform::joinPath(step.folder, step.after)))
            undone.push_back(step);
    if (!failures.empty()) {
        QStringList failed;
        // Each failure is listed as the shown old path, the name it still has and the error.
        for (const UndoFailure& failure : failures)
            failed.append(shownPath(failure.step.folder, failure.step.before) + QStringLiteral(" <- ") +
                          failure.step.after + QStringLiteral(" (") + failure.error + QLatin1Char(')'));
        m_host.prompts().message(QStringLiteral("撤销"),
                                 QStringLiteral("以下操作没有执行成功:\n") + listedLines(failed),
                                 common::MessageIcon::Warning);
    }
    followSteps(undone, true);
    m_host.refreshLists();
    // Replans from the names as they now are, so the list loses the results of the start.
    preview();
}

NameEncodingWindow* openNameEncodingWindow(core::CommandHost& host, const QString& folder,
                                           const QStringList& names, QWidget* owner) {
    // The dialog deletes itself on close and blocks other windows while open. show returns at
    // once, so the caller gets the live window.
    auto* dialog = new NameEncodingWindow(host, folder, names, owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    return dialog;
}

} // namespace pw::rename
