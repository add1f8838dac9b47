/*
 * Provides three job-driven dialogs for the HTML tools: text to page, page to text, and trimming a
 * page in place. Each window builds its form, fills the source box from the current file when that
 * path has the configured type, and shows the source's encoding. start checks the inputs, disables
 * the start button and hands the work to startToolJob. The first callback runs the tool with the
 * job's progress box and cancel flag; the second restores the button and reports the outcome. The
 * two callbacks share the outcome through a shared_ptr, which the work fills and the finish reads
 * afterwards.
 */
#include "tools/html/ui/htmlwindows.h"

#include "common/documentencoding.h"
#include "common/ui/encodingchooser.h"
#include "common/ui/numberbox.h"
#include "core/appsession.h"
#include "core/commandhost.h"
#include "core/platform/filesystem.h"
#include "core/progressbox.h"
#include "tools/html/htmltools.h"
#include "tools/toolnumbers.h"
#include "tools/ui/toolwindowsupport.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pw::tools {

namespace {

// Title of every failure message box in these windows.
const QString kErrorTitle = QStringLiteral("错误");

// A line edit with an object name; the read-only boxes are filled only through their browse
// buttons.
QLineEdit* makeBox(const QString& objectName, QWidget* parent, bool readOnly = false) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setReadOnly(readOnly);
    return box;
}

// The page's bytes are copied as they are, so whatever it is written in passes through
// unchanged; the label only tells the user what that is.
QLabel* makeEncodingLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lblEncoding"));
    return label;
}

// An empty path shows "编码: -" without touching the disk, and so does a file whose encoding cannot
// be detected.
void showFileEncoding(QLabel* label, const QString& path, const common::CodePage& locale) {
    const std::optional<common::CodePage> encoding =
        path.isEmpty() ? std::nullopt : detectFileEncoding(path, locale);
    label->setText(encoding ? common::documentEncodingText(*encoding) : QStringLiteral("编码: -"));
}

// The start button waits while the window's work runs; the close button cancels it.
void setStartEnabled(QWidget* window, bool enabled) {
    // Found by the object name "cmdStart", so each window's start button must carry that name;
    // when none is found nothing changes.
    if (auto* start = window->findChild<QPushButton*>(QStringLiteral("cmdStart")))
        start->setEnabled(enabled);
}

// The stretch pushes both buttons to the right, and start becomes the default button, which takes
// Enter.
QHBoxLayout* buttonRow(QPushButton* start, QPushButton* close) {
    start->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(start);
    row->addWidget(close);
    return row;
}

} // namespace

TxtToHtmlWindow::TxtToHtmlWindow(core::CommandHost& host, const QString& currentFile, QWidget* parent)
    : JobToolWindow(parent), m_host(host) {
    setObjectName(QStringLiteral("frmTxtToHtml"));
    setWindowTitle(QStringLiteral("Txt -> Html"));
    prepareToolWindow(this, host);

    auto* fraSource = makeFrame(QStringLiteral("源文件"), QStringLiteral("fra(0)"), this);
    m_txtToFile = makeBox(QStringLiteral("txtToFile"), fraSource);
    auto* cmdBrowse = makeButton(QStringLiteral(">>"), QStringLiteral("cmdBrowse"), fraSource);
    cmdBrowse->setAccessibleName(QStringLiteral("浏览源文件"));
    // Starts from the session's code page; a choice made here overrides detection both in
    // readSource and in the params that start passes to textToHtml.
    m_encoding = new common::EncodingChooser(host.session().codePage(), fraSource);
    auto* sourceColumn = new QVBoxLayout(fraSource);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(m_txtToFile, 1);
    sourceRow->addWidget(cmdBrowse);
    sourceColumn->addLayout(sourceRow);
    sourceColumn->addWidget(m_encoding);

    auto* fraOptions = makeFrame(QStringLiteral("选项"), QStringLiteral("fra(1)"), this);
    m_txtTitle = makeBox(QStringLiteral("txtTitle"), fraOptions);
    m_txtFontColor = makeBox(QStringLiteral("txtFontColor"), fraOptions);
    m_txtBackColor = makeBox(QStringLiteral("txtBackColor"), fraOptions);
    m_txtFontSize = makeBox(QStringLiteral("txtFontSize"), fraOptions);
    // Defaults for a new window; the colour boxes' text goes into the page header as typed.
    m_txtFontColor->setText(QStringLiteral("#000000"));
    m_txtBackColor->setText(QStringLiteral("#AAD3F2"));
    m_txtFontSize->setText(QStringLiteral("2"));
    m_txtToFile->setAccessibleName(QStringLiteral("源文件"));
    m_txtTitle->setAccessibleName(QStringLiteral("窗口标题"));
    m_txtFontColor->setAccessibleName(QStringLiteral("字体颜色"));
    m_txtBackColor->setAccessibleName(QStringLiteral("背景颜色"));
    m_txtFontSize->setAccessibleName(QStringLiteral("字体大小"));
    auto* grid = new QGridLayout(fraOptions);
    grid->addWidget(new QLabel(QStringLiteral("窗口标题:"), fraOptions), 0, 0);
    grid->addWidget(m_txtTitle, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("字体颜色:"), fraOptions), 1, 0);
    grid->addWidget(m_txtFontColor, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("背景颜色:"), fraOptions), 1, 2);
    grid->addWidget(m_txtBackColor, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("字体大小:"), fraOptions), 2, 0);
    grid->addWidget(m_txtFontSize, 2, 1);

    auto* cmdStart = makeButton(QStringLiteral("转换(&S)"), QStringLiteral("cmdStart"), this);
    auto* cmdClose = makeButton(QStringLiteral("关闭"), QStringLiteral("cmdClose"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraSource);
    layout->addWidget(fraOptions);
    layout->addLayout(buttonRow(cmdStart, cmdClose));
    setMinimumWidth(420);

    // Only a current file of the configured type at index 0 is taken; readSource(true) then fills
    // the title from that file's first line.
    const QString current = pathIfOfType(currentFile, host.session().config().FileTypes[0]);
    if (!current.isEmpty()) {
        showPathIn(m_txtToFile, current);
        readSource(true);
    }

    // The size box rounds its text with roundedNumberText, the same rounding textToHtml applies to
    // the size in the header.
    common::makeNumberBox(m_txtFontSize, [](const QString& typed) { return roundedNumberText(typed); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] {
        const QString path = m_host.prompts().openFileName(
            fileDialog(QStringLiteral("打开文件"), QStringLiteral("*.txt|*.txt")));
        if (path.isEmpty())
            return;
        showPathIn(m_txtToFile, path);
        // A new file drops the chosen encoding so it is detected again, and readSource(false)
        // leaves the title box as it is.
        m_encoding->reset();
        readSource(false);
    });
    // A reload from the chooser reads the source again and may replace the title.
    connect(m_encoding, &common::EncodingChooser::reloadRequested, this, [this] { readSource(true); });
    connect(cmdStart, &QPushButton::clicked, this, &TxtToHtmlWindow::start);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

// Shows the chosen encoding, or else the detected one, or none; with no encoding the title is left
// alone.
void TxtToHtmlWindow::readSource(bool retitle) {
    const QString path = pathIn(m_txtToFile);
    const common::CodePage& locale = m_host.session().codePage();
    const std::optional<common::CodePage> encoding =
        m_encoding->chosen() ? m_encoding->chosen() : detectFileEncoding(path, locale);
    m_encoding->showEncoding(encoding);
    if (!encoding)
        return;
    // A title the user typed stays; one taken from the file is read again.
    if (retitle && (m_txtTitle->text().isEmpty() || m_txtTitle->text() == m_sourceTitle)) {
        // m_sourceTitle remembers the last title taken from a file, and that is how a typed title
        // is told apart: with "Notes" taken from the file, a box still showing "Notes" is replaced
        // on reload, while "My page" typed over it stays.
        m_sourceTitle = firstLineTitle(path, locale, encoding);
        m_txtTitle->setText(m_sourceTitle);
    }
}

void TxtToHtmlWindow::start() {
    if (m_txtToFile->text().isEmpty()) {
        m_host.prompts().message(QStringLiteral("Txt -> Html"), QStringLiteral("请选择一个文件!"),
                                 common::MessageIcon::Warning);
        return;
    }
    // The target is asked for only once the source box is set; cancelling the dialog starts
    // nothing.
    common::FileDialogRequest request =
        fileDialog(QStringLiteral("请选择Html保存路径"), QStringLiteral("*.htm|*.htm|*.html|*.html"));
    request.promptOverwrite = false;
    const QString target = m_host.prompts().saveFileName(request);
    if (target.isEmpty())
        return;
    // The brace order follows TextToHtmlParams: source, target, title, back colour, font colour,
    // size, code page, encoding. cancel is left null here.
    TextToHtmlParams params{pathIn(m_txtToFile),         target,
                            m_txtTitle->text(),          m_txtBackColor->text(),
                            m_txtFontColor->text(),      common::takeNumber(m_txtFontSize),
                            m_host.session().codePage(), m_encoding->chosen()};
    // The work callback writes the outcome and the finish callback reads it afterwards; the
    // shared_ptr keeps it alive for both.
    auto result = std::make_shared<ToolResult>();
    setStartEnabled(this, false);
    m_job = startToolJob(
        m_host, this,
        [params, result](core::JobContext& job) mutable {
            job.progress.show(QStringLiteral("正在转换,请稍后..."), QStringLiteral("正在转换"));
            // params is a mutable copy, so the job can give it the job's own cancel flag.
            params.cancel = job.cancelFlag();
            *result = textToHtml(params);
            // The progress box closes on every outcome before the finish callback reports.
            job.progress.close();
        },
        [this, result] {
            setStartEnabled(this, true);
            // A cancel shows no message, but the lists are refreshed in every case.
            if (result->ok)
                m_host.prompts().message(QStringLiteral("Txt 转换 Html"), QStringLiteral("转换成功!"),
                                         common::MessageIcon::Information);
            else if (!result->cancelled)
                m_host.prompts().message(kErrorTitle, result->path + QStringLiteral("\r\n") + result->error,
                                         common::MessageIcon::Critical);
            m_host.refreshLists();
        });
}

HtmlToTxtWindow::HtmlToTxtWindow(core::CommandHost& host, const QString& currentFile, QWidget* parent)
    : JobToolWindow(parent), m_host(host) {
    setObjectName(QStringLiteral("frmHtmlToTxt"));
    setWindowTitle(QStringLiteral("Html -> Txt"));
    prepareToolWindow(this, host);

    auto* fra = makeFrame(QStringLiteral("文件"), QStringLiteral("fra"), this);
    auto* grid = new QGridLayout(fra);
    // chopped(1) drops the trailing colon to make the accessible names.
    const QString labels[] = {QStringLiteral("Html文件:"), QStringLiteral("Txt文件:")};
    for (int i = 0; i < 2; ++i) {
        m_txtFile[i] = makeBox(QStringLiteral("txtFile(%1)").arg(i), fra, true);
        auto* browse = makeButton(QStringLiteral(">>"), QStringLiteral("cmdBrowse(%1)").arg(i), fra);
        m_txtFile[i]->setAccessibleName(labels[i].chopped(1));
        browse->setAccessibleName(QStringLiteral("浏览") + labels[i].chopped(1));
        grid->addWidget(new QLabel(labels[i], fra), i, 0);
        grid->addWidget(m_txtFile[i], i, 1);
        grid->addWidget(browse, i, 2);
        // i is captured by value: 0 is the page, picked with an open dialog; 1 is the text target,
        // picked with a save dialog.
        connect(browse, &QPushButton::clicked, this, [this, i] {
            const common::FileDialogRequest request =
                fileDialog(QStringLiteral("选择文件"), i == 0 ? QStringLiteral("*.htm;*.html|*.htm;*.html")
                                                              : QStringLiteral("*.txt|*.txt"));
            const QString path =
                i == 0 ? m_host.prompts().openFileName(request) : m_host.prompts().saveFileName(request);
            if (path.isEmpty())
                return;
            showPathIn(m_txtFile[i], path);
            // Only the page's encoding is shown.
            if (i == 0)
                showPageEncoding();
        });
    }
    // Spans the grid's two right-hand columns under the path boxes.
    m_lblEncoding = makeEncodingLabel(fra);
    grid->addWidget(m_lblEncoding, 2, 1, 1, 2);
    auto* cmdStart = makeButton(QStringLiteral("转换(&S)"), QStringLiteral("cmdStart"), this);
    auto* cmdCancel = makeButton(QStringLiteral("关闭(&C)"), QStringLiteral("cmdCancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fra);
    layout->addLayout(buttonRow(cmdStart, cmdCancel));
    setMinimumWidth(420);

    // The page box takes the current file only if it has the configured type at index 3; otherwise
    // the label shows "编码: -".
    showPathIn(m_txtFile[0], pathIfOfType(currentFile, host.session().config().FileTypes[3]));
    showPageEncoding();
    connect(cmdStart, &QPushButton::clicked, this, &HtmlToTxtWindow::start);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);
}

void HtmlToTxtWindow::showPageEncoding() {
    showFileEncoding(m_lblEncoding, pathIn(m_txtFile[0]), m_host.session().codePage());
}

void HtmlToTxtWindow::start() {
    const QString title = QStringLiteral("Html -> Txt");
    // Both paths are required before any work starts.
    if (m_txtFile[0]->text().isEmpty() || m_txtFile[1]->text().isEmpty()) {
        m_host.prompts().message(title, QStringLiteral("请选择Html文件和Txt文件!"),
                                 common::MessageIcon::Warning);
        return;
    }
    const QString working = QStringLiteral("正在转换...");
    const QString page = pathIn(m_txtFile[0]);
    const QString target = pathIn(m_txtFile[1]);
    auto result = std::make_shared<ToolResult>();
    setStartEnabled(this, false);
    m_job = startToolJob(
        m_host, this,
        [page, target, title, working, result](core::JobContext& job) {
            job.progress.show(working, title);
            QElapsedTimer sinceShown;
            sinceShown.start();
            // -1 matches no band, so the first multiple of ten is shown at once.
            qint64 lastBand = -1;
            *result = htmlToText(
                page, target,
                [&](qint64 done, qint64 total) {
                    // An empty page, with a total of 0, shows no percentage.
                    if (total <= 0)
                        return;
                    const double share = double(done) / double(total);
                    // Only rounded multiples of ten change the text: 512 of 1024 bytes rounds to
                    // 50 and is shown, while 540 of 1024 rounds to 53 and is skipped.
                    const qint64 percent = qint64(std::nearbyint(100.0 * share));
                    if (percent % 10 != 0)
                        return;
                    // Within a band the text would change with every line; a few updates a second do.
                    if (percent == lastBand && sinceShown.elapsed() < 100)
                        return;
                    // Marks the band and restarts the timer that limits repeats within it.
                    lastBand = percent;
                    sinceShown.restart();
                    // percentText gets the unrounded share, and the working text follows it.
                    job.progress.setText(percentText(share) + working);
                },
                job.cancelFlag());
            job.progress.close();
        },
        [this, title, result] {
            setStartEnabled(this, true);
            // A cancel ends with no message.
            if (result->cancelled)
                return;
            // The failure text puts the reason first and the file after it, the reverse of the Txt
            // -> Html window.
            if (result->ok)
                m_host.prompts().message(title, QStringLiteral("转换成功!"),
                                         common::MessageIcon::Information);
            else
                m_host.prompts().message(kErrorTitle,
                                         QStringLiteral("转换失败!") + result->error +
                                             QStringLiteral("\r\n") + result->path,
                                         common::MessageIcon::Critical);
        });
}

HtmlCompressWindow::HtmlCompressWindow(core::CommandHost& host, const QString& currentFile, QWidget* parent)
    : JobToolWindow(parent), m_host(host) {
    setObjectName(QStringLiteral("frmHTMLCompress"));
    setWindowTitle(QStringLiteral("HTML文件压缩"));
    prepareToolWindow(this, host);

    auto* fra = makeFrame(QStringLiteral("文件"), QStringLiteral("fra"), this);
    // Read-only: the page can only be picked through the browse button.
    m_txtFile = makeBox(QStringLiteral("txtFile"), fra, true);
    auto* cmdBrowse = makeButton(QStringLiteral(">>"), QStringLiteral("cmdBrowse"), fra);
    m_txtFile->setAccessibleName(QStringLiteral("源文件"));
    cmdBrowse->setAccessibleName(QStringLiteral("浏览源文件"));
    m_lblEncoding = makeEncodingLabel(fra);
    auto* column = new QVBoxLayout(fra);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("源文件:"), fra));
    row->addWidget(m_txtFile, 1);
    row->addWidget(cmdBrowse);
    column->addLayout(row);
    column->addWidget(m_lblEncoding);
    auto* cmdStart = makeButton(QStringLiteral("压缩(&O)"), QStringLiteral("cmdStart"), this);
    auto* cmdCancel = makeButton(QStringLiteral("关闭(&C)"), QStringLiteral("cmdCancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fra);
    layout->addLayout(buttonRow(cmdStart, cmdCancel));
    setMinimumWidth(420);

    // Filled from the current file only when it has the configured type at index 3.
    showPathIn(m_txtFile, pathIfOfType(currentFile, host.session().config().FileTypes[3]));
    showPageEncoding();
    connect(cmdBrowse, &QPushButton::clicked, this, [this] {
        const QString path = m_host.prompts().openFileName(
            fileDialog(QStringLiteral("打开HTML文件"), QStringLiteral("*.htm;*.html|*.htm;*.html")));
        if (path.isEmpty())
            return;
        showPathIn(m_txtFile, path);
        showPageEncoding();
    });
    connect(cmdStart, &QPushButton::clicked, this, &HtmlCompressWindow::start);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);
}

void HtmlCompressWindow::showPageEncoding() {
    showFileEncoding(m_lblEncoding, pathIn(m_txtFile), m_host.session().codePage());
}

void HtmlCompressWindow::start() {
    const QString title = QStringLiteral("HTML文件压缩");
    const QString page = pathIn(m_txtFile);
    if (page.isEmpty()) {
        m_host.prompts().message(title, QStringLiteral("请选择一个文件!"), common::MessageIcon::Warning);
        return;
    }
    // A fixed name in the installation's temp folder: each run replaces the previous backup, and
    // compressHtml leaves the backup in place after success, failure or cancel.
    const QString backup = m_host.session().installation().tempPath(QStringLiteral("HTML.pwbak"));
    auto result = std::make_shared<CompressResult>();
    setStartEnabled(this, false);
    m_job = startToolJob(
        m_host, this,
        [page, backup, title, result](core::JobContext& job) {
            job.progress.show(QStringLiteral("正在压缩..."), title);
            *result = compressHtml(page, backup, job.fileSystem, job.cancelFlag());
            job.progress.close();
        },
        [this, title, result] {
            setStartEnabled(this, true);
            // Restores the start button before any message is shown.
            finish(title, *result);
        });
}

// Logs every outcome. A cancel writes only a log entry, while a failure shows its reason in a box
// and logs as well.
void HtmlCompressWindow::finish(const QString& title, const CompressResult& result) {
    if (result.cancelled) {
        m_host.session().log().write(QStringLiteral("取消 HTML压缩."), core::LogKind::FileOperation);
        return;
    }
    if (!result.ok) {
        m_host.prompts().message(kErrorTitle,
                                 QStringLiteral("压缩失败!\r\n") + result.error +
                                     QStringLiteral("\r\n但HTML文件没有损坏."),
                                 common::MessageIcon::Critical);
        m_host.session().log().write(QStringLiteral("错误 HTML压缩."), core::LogKind::FileOperation);
        return;
    }
    // ratioText gets the new size first, then the old: a page trimmed from 1000 to 800 bytes
    // passes (800, 1000).
    const QString ratio = ratioText(result.after, result.before);
    const QString before = QString::number(result.before);
    const QString after = QString::number(result.after);
    m_host.prompts().message(title,
                             QStringLiteral("压缩成功!\r\n已经由原来的") + before +
                                 QStringLiteral(" 字节,压缩到现在的") + after +
                                 QStringLiteral(" 字节.\r\n压缩率为:") + ratio,
                             common::MessageIcon::Information);
    // The log repeats the byte counts and ratio that the message box shows.
    m_host.session().log().write(QStringLiteral("完成 HTML压缩,原") + before +
                                     QStringLiteral(" 字节,压缩后") + after +
                                     QStringLiteral(" 字节.压缩率:") + ratio,
                                 core::LogKind::FileOperation);
}

} // namespace pw::tools
