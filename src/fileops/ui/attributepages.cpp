/*
 * Builds and runs two panel pages of the main window: one for a file's name, attribute boxes and
 * three dates, and one for its ID3v1 tag. Both pages refill from the info panel's fileDescribed
 * signal through fill. The buttons read the typed values and pass them to applyAttributes,
 * applyFileDates and setId3OnSelection. Those calls go through runJob, which runs them beside the
 * window with seams taken from the job. Renaming and single-file setId3 run at once with seams().
 * While 全部相同 is checked, date rows 1 and 2 follow row 0.
 */
#include "attributepages.h"

#include "common/filenames.h"

#include "browser/folderbrowser.h"
#include "browser/ui/fileinfopanel.h"
#include "browser/ui/windowparts.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/ui/flowlayout.h"
#include "common/ui/numberbox.h"
#include "core/appsession.h"
#include "core/platform/pathroutines.h"
#include "core/ui/jobrunner.h"
#include "rename/ui/renamecommands.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace pw::fileops {

namespace {

// Sets the object name on every button because runJob later finds the button by that name. An
// empty tooltip leaves the button without one.
QPushButton* button(const QString& objectName, const QString& caption, QWidget* parent,
                    const QString& toolTip = QString()) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    return b;
}

// Drops the milliseconds, so 10:15:30.250 becomes 10:15:30. This keeps the pickers, and the times
// built from them, in whole seconds.
QTime toSeconds(const QTime& time) {
    return QTime(time.hour(), time.minute(), time.second());
}

} // namespace

// The parent is the host window, so the pages live as long as it does. Both pages are built before
// the first fill, because fill writes into their widgets.
AttributePages::AttributePages(browser::WindowParts& window, browser::FileInfoPanel& info)
    : QObject(window.hostWindow()), m_window(window), m_info(info) {
    buildGeneralPage();
    buildId3Page();
    connect(&info, &browser::FileInfoPanel::fileDescribed, this, &AttributePages::fill);
    window.bindCommand(QStringLiteral("mnuFileReName"), [this] { renameClicked(); });
    // Fills at once from the panel's current information, so the pages are not blank until the
    // next fileDescribed.
    fill(info.information());
}

void AttributePages::buildGeneralPage() {
    QWidget* page = m_window.panelPage(QStringLiteral("fraFileAttr0"));
    auto* layout = new QVBoxLayout(page);
    // Tight, so that the whole page and its buttons show in the panel at its designed size.
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* nameFrame = new QGroupBox(QStringLiteral("文件名"), page);
    auto* nameRow = new QHBoxLayout(nameFrame);
    nameRow->setContentsMargins(6, 2, 6, 4);
    m_txtFileName = new QLineEdit(nameFrame);
    m_txtFileName->setObjectName(QStringLiteral("txtFileName"));
    m_cmdFileNameFromClipBoard = button(QStringLiteral("cmdFileNameFromClipBoard"), QStringLiteral("<"),
                                        nameFrame, QStringLiteral("从剪贴板获取文件名"));
    m_cmdFileNameFromClipBoard->setAccessibleName(QStringLiteral("从剪贴板获取文件名"));
    // The clipboard button is at most four '<' glyphs wide.
    m_cmdFileNameFromClipBoard->setMaximumWidth(
        m_cmdFileNameFromClipBoard->fontMetrics().horizontalAdvance(QStringLiteral("<<<<")));
    nameRow->addWidget(m_txtFileName, 1);
    nameRow->addWidget(m_cmdFileNameFromClipBoard);
    layout->addWidget(nameFrame);
    // Clipboard text replaces the name exactly as copied; nothing here trims it.
    connect(m_cmdFileNameFromClipBoard, &QPushButton::clicked, this,
            [this] { m_txtFileName->setText(QGuiApplication::clipboard()->text()); });

    m_chkDoNotReFileName = new QCheckBox(QStringLiteral("不重命名文件名(适于批量设置属性)"), page);
    m_chkDoNotReFileName->setObjectName(QStringLiteral("chkDoNotReFileName"));
    layout->addWidget(m_chkDoNotReFileName);
    // Locking the name also disables its clipboard button. The checkbox state goes to
    // applyAttributes as keepNames.
    connect(m_chkDoNotReFileName, &QCheckBox::toggled, this, [this](bool locked) {
        m_txtFileName->setEnabled(!locked);
        m_cmdFileNameFromClipBoard->setEnabled(!locked);
    });

    auto* attributeFrame = new QGroupBox(QStringLiteral("文件属性"), page);
    auto* attributeGrid = new QGridLayout(attributeFrame);
    const QString captions[4] = {QStringLiteral("存档"), QStringLiteral("只读"), QStringLiteral("隐藏"),
                                 QStringLiteral("系统")};
    attributeGrid->setContentsMargins(6, 2, 6, 4);
    attributeGrid->setVerticalSpacing(2);
    // The boxes come in a fixed order: archive, read-only, hidden, system. fill reads info.boxes
    // in this order, and boxesClicked passes the boxes to attributeNumber in the same order.
    for (int i = 0; i < 4; ++i) {
        m_chkFileAttr[i] = new QCheckBox(captions[i], attributeFrame);
        m_chkFileAttr[i]->setObjectName(QStringLiteral("chkFileAttr%1").arg(i));
        attributeGrid->addWidget(m_chkFileAttr[i], 0, i);
        // This uses clicked, not toggled, so only user clicks recompute the number. fill calls
        // boxesClicked itself after setChecked, because setChecked does not emit clicked.
        connect(m_chkFileAttr[i], &QCheckBox::clicked, this, &AttributePages::boxesClicked);
    }
    auto* numberLabel = new QLabel(QStringLiteral("属性值:"), attributeFrame);
    attributeGrid->addWidget(numberLabel, 1, 0);
    m_txtFileAttrNum = new QLineEdit(QStringLiteral("0"), attributeFrame);
    m_txtFileAttrNum->setObjectName(QStringLiteral("txtFileAttrNum"));
    m_txtFileAttrNum->setMaxLength(5);
    numberLabel->setBuddy(m_txtFileAttrNum);
    attributeGrid->addWidget(m_txtFileAttrNum, 1, 1, 1, 3);
    // Typed text passes through normalizedAttributeNumber. applyAttributesClicked applies this
    // number (via takeNumber), not the four boxes, so a typed value can differ from the ticks.
    common::makeNumberBox(m_txtFileAttrNum,
                          [](const QString& typed) { return normalizedAttributeNumber(typed); });
    layout->addWidget(attributeFrame);

    auto* dateFrame = new QGroupBox(QStringLiteral("文件日期"), page);
    auto* dateGrid = new QGridLayout(dateFrame);
    dateGrid->setHorizontalSpacing(2);
    dateGrid->setVerticalSpacing(2);
    dateGrid->setContentsMargins(4, 2, 4, 4);
    m_chkFileDateSame = new QCheckBox(QStringLiteral("全部相同"), dateFrame);
    m_chkFileDateSame->setObjectName(QStringLiteral("chkFileDateSame"));
    dateGrid->addWidget(m_chkFileDateSame, 0, 0, 1, 5);
    const QString rows[3] = {QStringLiteral("创建日期:"), QStringLiteral("修改日期:"),
                             QStringLiteral("访问日期:")};
    const QString tips[3] = {QStringLiteral("获取当前时间作为创建日期"),
                             QStringLiteral("获取当前时间作为修改日期"),
                             QStringLiteral("获取当前时间作为访问日期")};
    for (int row = 0; row < 3; ++row) {
        m_dtpFileDate[row] = new QDateEdit(QDate::currentDate(), dateFrame);
        m_dtpFileDate[row]->setObjectName(QStringLiteral("dtpFileDate%1").arg(row));
        m_dtpFileDate[row]->setCalendarPopup(true);
        m_dtpFileDate[row]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The date pickers cannot go earlier than 1601-01-01.
        m_dtpFileDate[row]->setMinimumDate(QDate(1601, 1, 1));
        m_dtpFileTime[row] = new QTimeEdit(toSeconds(QTime::currentTime()), dateFrame);
        m_dtpFileTime[row]->setObjectName(QStringLiteral("dtpFileTime%1").arg(row));
        m_dtpFileTime[row]->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        m_cmdGetNow[row] =
            button(QStringLiteral("cmdGetNow%1").arg(row), QStringLiteral("<"), dateFrame, tips[row]);
        // Read aloud, each picker says which date it sets.
        m_dtpFileDate[row]->setAccessibleName(rows[row].chopped(1));
        m_dtpFileTime[row]->setAccessibleName(rows[row].left(2) + QStringLiteral("时间"));
        m_cmdGetNow[row]->setAccessibleName(tips[row]);
        // The button width is the '<' glyph's advance plus 12 pixels.
        m_cmdGetNow[row]->setFixedWidth(m_cmdGetNow[row]->fontMetrics().horizontalAdvance(QLatin1Char('<')) +
                                        12);
        // The panel is narrow: the pickers keep room for their whole text, the labels give way.
        m_dtpFileDate[row]->setMinimumWidth(m_dtpFileDate[row]->sizeHint().width());
        m_dtpFileTime[row]->setMinimumWidth(m_dtpFileTime[row]->sizeHint().width());
        dateGrid->addWidget(new QLabel(rows[row], dateFrame), row + 1, 0);
        dateGrid->addWidget(m_dtpFileDate[row], row + 1, 1);
        dateGrid->addWidget(new QLabel(QStringLiteral("时间:"), dateFrame), row + 1, 2);
        dateGrid->addWidget(m_dtpFileTime[row], row + 1, 3);
        dateGrid->addWidget(m_cmdGetNow[row], row + 1, 4);
        connect(m_cmdGetNow[row], &QPushButton::clicked, this, [this, row] { takeNow(row); });
    }
    connect(m_chkFileDateSame, &QCheckBox::toggled, this, &AttributePages::sameDatesToggled);
    // While 全部相同 is checked, rows 1 and 2 are disabled, and each edit of row 0's date or time is
    // copied into them.
    connect(m_dtpFileDate[0], &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (m_chkFileDateSame->isChecked())
            for (int row : {1, 2})
                m_dtpFileDate[row]->setDate(date);
    });
    connect(m_dtpFileTime[0], &QTimeEdit::timeChanged, this, [this](const QTime& time) {
        if (m_chkFileDateSame->isChecked())
            for (int row : {1, 2})
                m_dtpFileTime[row]->setTime(time);
    });
    layout->addWidget(dateFrame);

    // In a narrow panel the buttons wrap to a second row rather than being cut.
    auto* buttons = new common::FlowLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    // These object names are the ones runJob looks up to make each button wait for its job.
    QPushButton* apply = button(QStringLiteral("cmdFileSetInfo"), QStringLiteral("应用属性(&A)"), page);
    QPushButton* dates = button(QStringLiteral("cmdFileDate"), QStringLiteral("修改日期(&D)"), page);
    QPushButton* batch = button(QStringLiteral("cmdReFileNames"), QStringLiteral("批量重命名(&M)"), page);
    buttons->addWidget(apply);
    buttons->addWidget(dates);
    buttons->addWidget(batch);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(apply, &QPushButton::clicked, this, &AttributePages::applyAttributesClicked);
    connect(dates, &QPushButton::clicked, this, &AttributePages::applyDatesClicked);
    // The batch rename window gets the info panel's media tags object.
    connect(batch, &QPushButton::clicked, this,
            [this] { rename::openBatchRenameWindow(m_window, m_window.hostWindow(), &m_info.mediaTags()); });
}

void AttributePages::buildId3Page() {
    QWidget* page = m_window.panelPage(QStringLiteral("fraFileAttr1"));
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    const QString labels[4] = {QStringLiteral("歌曲名称:"), QStringLiteral("艺术家:"),
                               QStringLiteral("唱片标题:"), QStringLiteral("年代:")};
    for (int i = 0; i < 4; ++i) {
        m_txtFileAttrID3[i] = new QLineEdit(page);
        m_txtFileAttrID3[i]->setObjectName(QStringLiteral("txtFileAttrID3%1").arg(i));
        form->addRow(labels[i], m_txtFileAttrID3[i]);
    }
    m_cbFileAttrID3 = new QComboBox(page);
    m_cbFileAttrID3->setObjectName(QStringLiteral("cbFileAttrID3"));
    // Each item shows genreEntryName and carries genreOfEntry as its data. typedTag reads that
    // data, not the index, and fill maps back to an index with entryOfGenre.
    for (int entry = 0; entry < genreEntryCount(); ++entry)
        m_cbFileAttrID3->addItem(genreEntryName(entry), genreOfEntry(entry));
    form->addRow(QStringLiteral("流派:"), m_cbFileAttrID3);
    m_txtComment = new QPlainTextEdit(page);
    m_txtComment->setObjectName(QStringLiteral("txtFileAttrID34"));
    // The comment box is at most four text lines tall.
    m_txtComment->setMaximumHeight(m_txtComment->fontMetrics().lineSpacing() * 4);
    form->addRow(QStringLiteral("备注:"), m_txtComment);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    QPushButton* set = button(QStringLiteral("cmdID3Set"), QStringLiteral("设置ID3(&S)"), page);
    QPushButton* setAll = button(QStringLiteral("cmdID3SetAll"), QStringLiteral("批量设置(&M)"), page);
    QPushButton* reset = button(QStringLiteral("cmdID3Reset"), QStringLiteral("重置(&R)"), page);
    buttons->addWidget(set);
    buttons->addWidget(setAll);
    buttons->addWidget(reset);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(set, &QPushButton::clicked, this, &AttributePages::setId3Clicked);
    connect(setAll, &QPushButton::clicked, this, &AttributePages::setId3AllClicked);
    // Reset clears nothing itself; it only calls the info panel's refresh.
    connect(reset, &QPushButton::clicked, &m_info, &browser::FileInfoPanel::refresh);
}

void AttributePages::fill(const browser::FileInformation& info) {
    m_txtFileName->setText(common::shownText(platform::lastComponent(info.record.path)));
    const bool ticks[4] = {info.boxes.archive, info.boxes.readOnly, info.boxes.hidden, info.boxes.system};
    for (int i = 0; i < 4; ++i)
        m_chkFileAttr[i]->setChecked(ticks[i]);
    // Brings the attribute number in line with the ticks just set, since setChecked emits no
    // clicked.
    boxesClicked();
    if (info.facts) {
        const QDateTime times[3] = {info.facts->created, info.facts->modified, info.facts->accessed};
        // While "全部相同" holds, rows 1 and 2 follow row 0.
        const int rows = m_chkFileDateSame->isChecked() ? 1 : 3;
        for (int row = 0; row < rows; ++row) {
            // An invalid time leaves its picker at whatever value it held before.
            if (!times[row].isValid())
                continue;
            // Shown in local time, which matches the Qt::LocalTime values that applyDatesClicked
            // builds.
            const QDateTime local = times[row].toLocalTime();
            m_dtpFileDate[row]->setDate(local.date());
            m_dtpFileTime[row]->setTime(toSeconds(local.time()));
        }
    }
    // Only MP3 files touch the ID3 page. For other files it keeps the previous file's text. An MP3
    // without a tag shows empty fields from the default tag.
    if (info.record.isMp3()) {
        const core::Id3v1Tag tag = info.tag.value_or(core::Id3v1Tag{});
        const QString texts[4] = {tag.title, tag.artist, tag.album, tag.year};
        for (int i = 0; i < 4; ++i)
            m_txtFileAttrID3[i]->setText(texts[i].trimmed());
        m_txtComment->setPlainText(tag.comment.trimmed());
        // A genre byte that no entry carries leaves the list where it was.
        const int entry = info.tag ? entryOfGenre(tag.genre) : -1;
        if (entry >= 0)
            m_cbFileAttrID3->setCurrentIndex(entry);
    }
}

void AttributePages::boxesClicked() {
    m_txtFileAttrNum->setText(
        QString::number(attributeNumber(m_chkFileAttr[0]->isChecked(), m_chkFileAttr[1]->isChecked(),
                                        m_chkFileAttr[2]->isChecked(), m_chkFileAttr[3]->isChecked())));
}

void AttributePages::sameDatesToggled(bool same) {
    // The tied rows cannot be edited, and their "now" buttons are off too.
    for (int row : {1, 2}) {
        m_dtpFileDate[row]->setEnabled(!same);
        m_dtpFileTime[row]->setEnabled(!same);
        m_cmdGetNow[row]->setEnabled(!same);
    }
    // Turning the link on copies row 0 at once. Turning it off leaves rows 1 and 2 with the copied
    // values.
    if (same)
        copyRowZero();
}

void AttributePages::copyRowZero() {
    for (int row : {1, 2}) {
        m_dtpFileDate[row]->setDate(m_dtpFileDate[0]->date());
        m_dtpFileTime[row]->setTime(m_dtpFileTime[0]->time());
    }
}

void AttributePages::takeNow(int row) {
    const QDateTime now = QDateTime::currentDateTime();
    m_dtpFileDate[row]->setDate(now.date());
    m_dtpFileTime[row]->setTime(toSeconds(now.time()));
    // Only row 0 needs to spread its value. The other rows' buttons are disabled while the rows
    // are tied.
    if (row == 0 && m_chkFileDateSame->isChecked())
        copyRowZero();
}

// Holds the open folder, the current name, and the names of all selected rows, so a command can
// act on either the current file or the selection.
FileSelection AttributePages::selection() const {
    browser::FolderBrowser& browser = m_window.browser();
    FileSelection files;
    files.folder = browser.openFolder();
    files.currentName = browser.currentName();
    for (int row : browser.files().selectedRows())
        files.selectedNames << browser.files().name(row);
    return files;
}

// Seams for commands run at once. Log lines go straight to the session log, and unlike runJob's
// seams there is no cancel flag.
AttributeSeams AttributePages::seams() {
    const core::LogWriter& log = m_window.session().log();
    return {m_window.fileSystem(), m_window.prompts(),
            [&log](const QString& message, core::LogKind kind) { log.write(message, kind); },
            m_window.progressBox()};
}

void AttributePages::runJob(const QString& buttonName, std::function<void(const AttributeSeams&)> work,
                            std::function<void()> done) {
    // The window answers meanwhile; the button waits for the result, the box's 取消 stops
    // the command before its next file.
    auto* button = m_window.hostWindow()->findChild<QPushButton*>(buttonName);
    core::runWindowJob(
        {m_window.jobs(), m_window.progressBox(), m_window.prompts(), m_window.fileSystem(),
         &m_window.session().log()},
        *this,
        [work = std::move(work)](core::JobContext& job) {
            // The work gets seams built from the job: its file system, prompts, log, progress and
            // cancel flag, not the window's directly.
            work({job.fileSystem, job.prompts,
                  [&job](const QString& message, core::LogKind kind) { job.log(message, kind); },
                  job.progress, job.cancelFlag()});
        },
        [done = std::move(done)](bool) {
            if (done)
                done();
        },
        button);
}

// Refreshes the lists first, so a renamed file exists in them. It then selects by name, ignoring
// case, only when the name is non-empty and not already current.
void AttributePages::refreshAndSelect(const QString& name) {
    m_window.refreshLists();
    if (!name.isEmpty() && name != m_window.browser().currentName())
        m_window.browser().selectNamesIgnoringCase(name);
}

void AttributePages::applyAttributesClicked() {
    // Shared because the work lambda writes the result and the done lambda reads it afterwards.
    // Each lambda holds its own reference.
    auto result = std::make_shared<ApplyAttributesResult>();
    runJob(
        QStringLiteral("cmdFileSetInfo"),
        [result, name = m_txtFileName->text(), number = common::takeNumber(m_txtFileAttrNum),
         keepNames = m_chkDoNotReFileName->isChecked(), files = selection()](const AttributeSeams& seams) {
            *result = applyAttributes(name, number, keepNames, files, seams);
        },
        [this, result] {
            // Refreshes and reselects only when applyAttributes reports that something changed.
            if (result->refresh)
                refreshAndSelect(result->currentName);
        });
}

void AttributePages::applyDatesClicked() {
    // Each timestamp is built from the pickers at click time, in local time with whole seconds.
    // When the rows are tied, rows 1 and 2 already equal row 0.
    std::array<QDateTime, 3> rows;
    for (int row = 0; row < 3; ++row)
        rows[row] =
            QDateTime(m_dtpFileDate[row]->date(), toSeconds(m_dtpFileTime[row]->time()), Qt::LocalTime);
    runJob(QStringLiteral("cmdFileDate"),
           [rows, files = selection()](const AttributeSeams& seams) { applyFileDates(rows, files, seams); },
           {});
}

void AttributePages::renameClicked() {
    // Runs at once rather than as a job. The lists refresh only when renameCurrentFile returns a
    // new name.
    if (const std::optional<QString> renamed = renameCurrentFile(selection(), seams()))
        refreshAndSelect(*renamed);
}

core::Id3v1Tag AttributePages::typedTag() const {
    core::Id3v1Tag tag;
    tag.title = m_txtFileAttrID3[0]->text();
    tag.artist = m_txtFileAttrID3[1]->text();
    tag.album = m_txtFileAttrID3[2]->text();
    tag.year = m_txtFileAttrID3[3]->text();
    tag.comment = m_txtComment->toPlainText();
    // The genre comes from the selected item's data, so the stored genre byte does not depend on
    // the list's order.
    tag.genre = m_cbFileAttrID3->currentData().toInt();
    return tag;
}

void AttributePages::setId3Clicked() {
    // A single file is written at once with the window's seams. Only the batch version runs as a
    // job.
    setId3(m_window.browser().currentFilePath(), typedTag(), m_info.mediaTags(), seams());
}

void AttributePages::setId3AllClicked() {
    // Many files take a while: the batch runs beside the window, its button waiting for it.
    runJob(QStringLiteral("cmdID3SetAll"),
           [tag = typedTag(), files = selection(), tags = &m_info.mediaTags()](const AttributeSeams& seams) {
               setId3OnSelection(tag, files, *tags, seams);
           },
           {});
}

// The constructor parents the pages to the host window, which therefore owns the returned object.
AttributePages* installAttributePages(browser::WindowParts& window, browser::FileInfoPanel& info) {
    return new AttributePages(window, info);
}

} // namespace pw::fileops
