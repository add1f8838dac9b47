/*
 * Loads a text file's lines into a list, converts characters of the selected lines or of all lines
 * through one of six conversions built from the settings' tables, and saves the lines back.
 * Loading, converting and saving each go through runJob: the work fills a TextLines held by a
 * shared pointer, the window stays disabled meanwhile, and the done callback moves the result into
 * the model's lines. TextLinesModel shows those lines in the list; reset follows a wholesale
 * replacement, and rowsChanged follows a conversion, which keeps the row count. m_loaded records
 * the file the list shows, so a reload request from the encoding chooser can read it again.
 */
#include "tools/textencodings/ui/txttowindow.h"

#include "common/ui/encodingchooser.h"
#include "core/appsession.h"
#include "core/commandhost.h"
#include "core/progressbox.h"
#include "tools/ui/toolwindowsupport.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pw::tools {

// Only the invalid root has rows, which keeps the list flat.
int TextLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_lines.count());
}

// Serves display text only; any other role, or a row at or past the count, gives an empty
// QVariant.
QVariant TextLinesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_lines.count())
        return {};
    return m_lines.text(index.row());
}

// An empty begin/end pair makes views query rowCount and data again after m_lines was replaced
// directly through lines().
void TextLinesModel::reset() {
    beginResetModel();
    endResetModel();
}

// Converted lines keep their count, so one dataChanged over rows 0 to count-1 repaints them all;
// with no lines there is no valid range, so nothing is emitted.
void TextLinesModel::rowsChanged() {
    if (m_lines.count() > 0)
        emit dataChanged(index(0), index(int(m_lines.count()) - 1), {Qt::DisplayRole});
}

TxtToWindow::TxtToWindow(core::CommandHost& host, const QString& currentFile, QWidget* parent)
    : JobToolWindow(parent), m_host(host) {
    setObjectName(QStringLiteral("frmTxtTo"));
    setWindowTitle(QStringLiteral("文本字符转换"));
    prepareToolWindow(this, host);

    auto* fra0 = makeFrame(QStringLiteral("源文件"), QStringLiteral("fra(0)"), this);
    m_txtFile = new QLineEdit(fra0);
    m_txtFile->setObjectName(QStringLiteral("txtFile"));
    auto* cmdBrowse = makeButton(QStringLiteral(">>"), QStringLiteral("cmdBrowse"), fra0);
    m_txtFile->setAccessibleName(QStringLiteral("源文件"));
    cmdBrowse->setAccessibleName(QStringLiteral("浏览源文件"));
    auto* fileRow = new QHBoxLayout(fra0);
    fileRow->addWidget(m_txtFile, 1);
    fileRow->addWidget(cmdBrowse);

    auto* fra1 = makeFrame(QStringLiteral("转换选项"), QStringLiteral("fra(1)"), this);
    // chosenConversion casts the checked button's index to TextConversion, so this order has to
    // follow the enum's order.
    const std::pair<const char*, const char*> options[] = {
        {"opSBCToDBC", "全角 -> 半角"},
        {"opDBCToSBC", "全角 <- 半角"},
        {"opCHSIToENGI", "中文标点 -> 英文标点"},
        {"opENGIToCHSI", "中文标点 <- 英文标点"},
        {"opLCaseToUCase", "小写字母 -> 大写字母"},
        {"opUCaseToLCase", "小写字母 <- 大写字母"},
    };
    auto* optionColumn = new QVBoxLayout(fra1);
    for (const auto& [name, caption] : options) {
        auto* option = new QRadioButton(QString::fromUtf8(caption), fra1);
        option->setObjectName(QString::fromLatin1(name));
        optionColumn->addWidget(option);
        m_options << option;
    }
    // The buttons share fra1 as their parent, so Qt keeps them mutually exclusive; checking the
    // first one means an option is set from the start.
    m_options.first()->setChecked(true);

    auto* fra2 = makeFrame(QStringLiteral("文件内容"), QStringLiteral("fra(2)"), this);
    m_lstFile = new QListView(fra2);
    m_lstFile->setObjectName(QStringLiteral("lstFile"));
    m_lstFile->setAccessibleName(QStringLiteral("文件列表"));
    m_lstFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstFile->setUniformItemSizes(true);
    m_lstFile->setModel(&m_model);
    m_txtLine = new QLineEdit(fra2);
    m_txtLine->setObjectName(QStringLiteral("txtLine"));
    m_txtLine->setReadOnly(true);
    // The chooser starts from the session's code page; its chosen() value is passed to each load,
    // and its reloadRequested signal is connected to reload.
    m_encoding = new common::EncodingChooser(host.session().codePage(), fra2);
    auto* contentColumn = new QVBoxLayout(fra2);
    contentColumn->addWidget(m_encoding);
    contentColumn->addWidget(m_lstFile, 1);
    contentColumn->addWidget(m_txtLine);

    auto* cmdRePlaceSel = makeButton(QStringLiteral("转换选中行(&R)"), QStringLiteral("cmdRePlaceSel"), this);
    cmdRePlaceSel->setDefault(true);
    auto* cmdRePlaceAll = makeButton(QStringLiteral("转换全部(&A)"), QStringLiteral("cmdRePlaceAll"), this);
    auto* cmdSave = makeButton(QStringLiteral("保存文件(&S)"), QStringLiteral("cmdSave"), this);
    auto* cmdCancel = makeButton(QStringLiteral("关闭(&C)"), QStringLiteral("cmdCancel"), this);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {cmdRePlaceSel, cmdRePlaceAll, cmdSave, cmdCancel})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* side = new QVBoxLayout;
    side->addWidget(fra1);
    side->addLayout(buttons);
    auto* middle = new QHBoxLayout;
    middle->addWidget(fra2, 1);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fra0);
    layout->addLayout(middle, 1);
    resize(640, 440);

    connect(cmdBrowse, &QPushButton::clicked, this, &TxtToWindow::browse);
    // Clicking a row copies that line's full text into the read-only box below the list.
    connect(m_lstFile, &QListView::clicked, this,
            [this](const QModelIndex& index) { m_txtLine->setText(m_model.lines().text(index.row())); });
    connect(cmdRePlaceSel, &QPushButton::clicked, this, [this] { convert(false); });
    connect(cmdRePlaceAll, &QPushButton::clicked, this, [this] { convert(true); });
    connect(cmdSave, &QPushButton::clicked, this, &TxtToWindow::save);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_encoding, &common::EncodingChooser::reloadRequested, this, &TxtToWindow::reload);

    const core::AppConfig& config = host.session().config();
    m_tables = {config.SBCChars, config.DBCChars, config.CHSInterpunction, config.ENGInterpunction};
    // The main window's file is loaded only when pathIfOfType accepts it for the first configured
    // file type; otherwise the window opens empty.
    const QString current = pathIfOfType(currentFile, config.FileTypes[0]);
    if (!current.isEmpty()) {
        showPathIn(m_txtFile, current);
        loadFile(current);
    }
}

void TxtToWindow::runJob(const QString& boxText, std::function<void(core::Job&)> work,
                         std::function<void(bool cancelled)> done) {
    // The window waits for the work, which writes into its lines when it ends.
    setEnabled(false);
    // Shared between the two lambdas: the work sets it from the job's state, and done reads it
    // afterwards.
    auto cancelled = std::make_shared<bool>(false);
    m_job = startToolJob(
        m_host, this,
        [boxText, cancelled, work = std::move(work)](core::JobContext& job) {
            job.progress.show(boxText, QStringLiteral("文本字符转换"));
            work(job.job);
            *cancelled = job.isCancelled();
            // The progress box is closed inside the work, before done runs.
            job.progress.close();
        },
        [this, cancelled, done = std::move(done)] {
            // The window is enabled again before done, so anything done shows appears over a
            // usable window.
            setEnabled(true);
            done(*cancelled);
        });
}

void TxtToWindow::loadFile(const QString& path) {
    // The list is emptied before the job starts, so it never shows the previous file's lines while
    // the new one loads.
    m_model.lines().clear();
    m_model.reset();
    m_txtLine->clear();
    // Both results are shared pointers because the lambdas run after this function has returned.
    auto loaded = std::make_shared<TextLines>();
    auto read = std::make_shared<bool>(false);
    const common::CodePage codePage = m_host.session().codePage();
    // The code page and the chosen encoding are captured by value, so the load uses the settings
    // in force when it started.
    const std::optional<common::CodePage> chosen = m_encoding->chosen();
    // A file that cannot be read, or whose load was cancelled, leaves the list empty.
    runJob(
        QStringLiteral("正在载入文件..."),
        [loaded, read, path, codePage, chosen](core::Job& job) {
            *read = loaded->load(path, codePage, nullptr, chosen, job.cancelFlag());
        },
        [this, loaded, read, path](bool) {
            m_model.lines() = std::move(*loaded);
            // An empty m_loaded after a failed read makes reload do nothing until a file has
            // loaded.
            m_loaded = *read ? path : QString();
            // With nothing read, the chooser is given no encoding to show.
            m_encoding->showEncoding(*read ? std::optional(m_model.lines().encoding().codePage)
                                           : std::nullopt);
            m_model.reset();
        });
}

void TxtToWindow::reload() {
    if (m_loaded.isEmpty())
        return;
    loadFile(m_loaded);
}

void TxtToWindow::browse() {
    // The filter string has a description and a pattern separated by '|'.
    const QString path = m_host.prompts().openFileName(fileDialog(QString(), QStringLiteral("*.txt|*.txt")));
    if (path.isEmpty())
        return;
    showPathIn(m_txtFile, path);
    m_encoding->reset();
    loadFile(path);
}

// Returns the index of the first checked option as a TextConversion; for example, the third button
// gives index 2. If no button is checked, it falls back to SbcToDbc.
TextConversion TxtToWindow::chosenConversion() const {
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options[i]->isChecked())
            return static_cast<TextConversion>(i);
    return TextConversion::SbcToDbc;
}

void TxtToWindow::convert(bool all) {
    const CharacterMap map = characterMapFor(chosenConversion(), m_tables);
    std::vector<qsizetype> rows;
    if (!all) {
        // selectedIndexes has no guaranteed order, so the rows are sorted before convert receives
        // them.
        for (const QModelIndex& index : m_lstFile->selectionModel()->selectedIndexes())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
    }
    // A long file converts in a copy (its lines share their bytes), so the list keeps
    // painting the lines as they were until the converted ones take over; a cancelled
    // conversion changes none.
    auto converted = std::make_shared<TextLines>(m_model.lines());
    runJob(
        QStringLiteral("正在转换..."),
        [converted, rows = std::move(rows), map, all](core::Job& job) {
            if (all)
                converted->convertAll(map, job.cancelFlag());
            else
                converted->convert(rows, map, job.cancelFlag());
        },
        [this, converted](bool cancelled) {
            // A cancelled conversion discards the copy, and the model keeps the lines it had.
            if (cancelled)
                return;
            m_model.lines() = std::move(*converted);
            // The row count has not changed, so repainting the rows is enough and the selection
            // survives.
            m_model.rowsChanged();
        });
}

void TxtToWindow::save() {
    if (m_host.prompts().message(QStringLiteral("保存文件"), QStringLiteral("确定要保存吗?"),
                                 common::MessageIcon::Question,
                                 common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
        return;
    // The job saves a copy, so the file gets the lines as they were when Save was confirmed.
    auto lines = std::make_shared<TextLines>(m_model.lines());
    auto error = std::make_shared<QString>();
    auto saved = std::make_shared<bool>(false);
    // The target is whatever path the source box shows when saving, not m_loaded.
    const QString path = pathIn(m_txtFile);
    runJob(
        QStringLiteral("正在保存文件..."),
        [lines, error, saved, path](core::Job& job) {
            *saved = lines->save(path, error.get(), job.cancelFlag());
        },
        [this, error, saved](bool cancelled) {
            // A failed save reports the error text the save produced; a cancelled save shows
            // nothing.
            if (!*saved && !cancelled)
                m_host.prompts().message(QStringLiteral("错误"), *error, common::MessageIcon::Critical);
        });
}

} // namespace pw::tools
