/*
 * Runs Entitor's single fixed-size window: a source text box with a placeholder and an encoding
 * chooser, a result view, output options, action buttons, and menus that repeat them. convert
 * takes the raw source text, turns block breaks into CR LF, picks an OutputForm from the options
 * and puts the converted result into the ResultView. save, preview and copy all read from that
 * view. importText reads a file and remembers its path, so choosing another encoding rereads that
 * same file. All messages, file pickers, clipboard use and document opening go through the
 * injected prompts and shell.
 */
#include "converterwindow.h"

#include "pagefiles.h"
#include "referenceconverter.h"
#include "resultview.h"

#include "common/prompts.h"
#include "common/shell.h"
#include "common/ui/encodingchooser.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace entitor {

using pw::common::FileDialogRequest;
using pw::common::MessageAnswer;
using pw::common::MessageButtons;
using pw::common::MessageIcon;

namespace {

const QString AppTitle = QStringLiteral("Entitor");
// The placeholder also serves as the marker for "nothing typed": convert and the focus filter
// compare the text against it.
const QString Placeholder = QStringLiteral("请输入需要转换的文本");
const QString BlogAddress = QStringLiteral("https://pathwick.org/blog/");
const QString AuthorName = QStringLiteral("Pathwick 开发组");

// The text box keeps lines as blocks; a typed or loaded line break is CR LF in the text
// that gets converted.
QString withCrLfBreaks(const QString& raw) {
    // toRawText keeps block breaks as separator characters, so "a", U+2029, "b" becomes "a\r\nb".
    // Each break grows by one character, which is the reason for reserving a little more than
    // raw.size().
    QString text;
    text.reserve(raw.size() + raw.size() / 16);
    for (QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            text += QStringLiteral("\r\n");
        else
            text += c;
    }
    return text;
}

} // namespace

// These flags give the window a title and a close button only. With setFixedSize it cannot be
// resized.
ConverterWindow::ConverterWindow(const QString& programDir, const pw::common::CodePage& codePage,
                                 pw::common::UserPrompts& prompts, pw::common::Shell& shell, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_programDir(programDir), m_codePage(codePage), m_prompts(prompts), m_shell(shell) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppTitle);
    buildControls();
    buildMenus();
    // The size is fixed only after controls and menus exist, so the size hint includes both.
    setFixedSize(sizeHint());
}

void ConverterWindow::buildControls() {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);

    const QString frameCaptions[3] = {QStringLiteral("原文本"), QStringLiteral("转换文本"),
                                      QStringLiteral("转换选项")};
    // The frames are fixed by index: 0 holds the source, 1 the result, 2 the options and buttons.
    for (int i = 0; i < 3; ++i) {
        m_fra[i] = new QGroupBox(frameCaptions[i], central);
        m_fra[i]->setObjectName(QStringLiteral("fra(%1)").arg(i));
    }

    m_txtText = new QPlainTextEdit(m_fra[0]);
    m_txtText->setObjectName(QStringLiteral("txtText"));
    m_txtText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtText->setMinimumSize(380, 150);
    m_txtText->setPlainText(Placeholder);
    // The filter on the text box clears and restores the placeholder as focus enters and leaves.
    m_txtText->installEventFilter(this);
    m_encoding = new pw::common::EncodingChooser(m_codePage, m_fra[0]);
    // Only an imported file can be reread. Typed text is left alone when the encoding changes.
    connect(m_encoding, &pw::common::EncodingChooser::reloadRequested, this, [this] {
        if (!m_imported.isEmpty())
            readImported();
    });
    auto* source = new QVBoxLayout(m_fra[0]);
    source->addWidget(m_txtText);
    source->addWidget(m_encoding);

    m_txtASCII = new ResultView(m_fra[1]);
    m_txtASCII->setObjectName(QStringLiteral("txtASCII"));
    m_txtASCII->setMinimumSize(380, 150);
    (new QVBoxLayout(m_fra[1]))->addWidget(m_txtASCII);

    // This layout must exist before any addButton call, because addButton appends to
    // m_fra[2]->layout().
    auto* options = new QVBoxLayout(m_fra[2]);
    m_ToText = new QRadioButton(QStringLiteral("转换为文本(&T)"), m_fra[2]);
    m_ToText->setObjectName(QStringLiteral("ToText"));
    m_ToText->setChecked(true);
    m_ToURL = new QRadioButton(QStringLiteral("转换为网页链接(&L)"), m_fra[2]);
    m_ToURL->setObjectName(QStringLiteral("ToURL"));
    m_checkToMail = new QCheckBox(QStringLiteral("转换为电子邮件链接(&E)"), m_fra[2]);
    m_checkToMail->setObjectName(QStringLiteral("checkToMail"));
    m_checkToMail->setEnabled(false);
    // Only link mode uses the e-mail flag; leaving it keeps the tick for coming back.
    connect(m_ToURL, &QRadioButton::toggled, m_checkToMail, &QCheckBox::setEnabled);
    options->addWidget(m_ToText);
    options->addWidget(m_ToURL);
    options->addWidget(m_checkToMail);
    options->addStretch();

    m_cmdTxtTo = addButton("cmdTxtTo", QStringLiteral("从文件导入(&F)"));
    m_cmdStart = addButton("cmdStart", QStringLiteral("开始转换(&O)"));
    m_cmdTest = addButton("cmdTest", QStringLiteral("网页测试(&E)"));
    m_cmdCopy = addButton("cmdCopy", QStringLiteral("复制到剪贴板(&C)"));
    m_cmdSave = addButton("cmdSave", QStringLiteral("保存文件(&S)"));
    // cmdStart is the only default button; every button is created with autoDefault off.
    m_cmdStart->setDefault(true);
    // Starting in the text box would clear the placeholder before anyone saw it.
    m_cmdStart->setFocus();
    connect(m_cmdTxtTo, &QPushButton::clicked, this, &ConverterWindow::importText);
    connect(m_cmdStart, &QPushButton::clicked, this, &ConverterWindow::convert);
    connect(m_cmdTest, &QPushButton::clicked, this, &ConverterWindow::preview);
    connect(m_cmdCopy, &QPushButton::clicked, this, &ConverterWindow::copyResult);
    connect(m_cmdSave, &QPushButton::clicked, this, &ConverterWindow::save);

    grid->addWidget(m_fra[0], 0, 0);
    grid->addWidget(m_fra[1], 1, 0);
    grid->addWidget(m_fra[2], 0, 1, 2, 1);
    setCentralWidget(central);
}

QPushButton* ConverterWindow::addButton(const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, m_fra[2]);
    button->setObjectName(QString::fromLatin1(name));
    // Turning autoDefault off stops focused buttons from taking the default role; keyPressEvent
    // routes Enter instead.
    button->setAutoDefault(false);
    m_fra[2]->layout()->addWidget(button);
    return button;
}

void ConverterWindow::buildMenus() {
    // An empty shortcut, the default, leaves the item without one.
    auto addItem = [this](QMenu* menu, const char* name, const QString& caption,
                          void (ConverterWindow::*slot)(), const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, slot);
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    addItem(file, "mnuImport", QStringLiteral("从文本导入(&F)..."), &ConverterWindow::importText);
    addItem(file, "mnuSave", QStringLiteral("保存文件(&S)..."), &ConverterWindow::save);
    addItem(file, "mnuTest", QStringLiteral("测试(&T)..."), &ConverterWindow::preview,
            QKeySequence(Qt::CTRL | Qt::Key_T));

    QMenu* operation = menuBar()->addMenu(QStringLiteral("操作(&O)"));
    operation->setObjectName(QStringLiteral("mnuOperation"));
    // Ctrl+S runs convert here. The save item has no shortcut.
    addItem(operation, "mnuStart", QStringLiteral("开始转换(&O)"), &ConverterWindow::convert,
            QKeySequence(Qt::CTRL | Qt::Key_S));
    addItem(operation, "mnuCopy", QStringLiteral("复制到剪贴板(&C)"), &ConverterWindow::copyResult);

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    addItem(help, "mnuBlog", QStringLiteral("作者的博客..."), &ConverterWindow::openBlog);
    addItem(help, "mnuReadme", QStringLiteral("自述文件..."), &ConverterWindow::openReadme);
    addItem(help, "mnuAbout", QStringLiteral("关于..."), &ConverterWindow::showAbout);
}

void ConverterWindow::convert() {
    const QString raw = m_txtText->document()->toRawText();
    // An empty box, or one still showing the placeholder, gets a warning instead of a conversion.
    if (raw.isEmpty() || raw == Placeholder) {
        m_prompts.message(AppTitle, QStringLiteral("请输入需要转换的文本."), MessageIcon::Warning);
        return;
    }
    // In text mode the mail tick is ignored. In link mode it chooses MailLink over WebLink.
    const OutputForm form = m_ToText->isChecked()        ? OutputForm::References
                            : m_checkToMail->isChecked() ? OutputForm::MailLink
                                                         : OutputForm::WebLink;
    m_txtASCII->setResult(convertText(withCrLfBreaks(raw), form));
}

void ConverterWindow::importText() {
    FileDialogRequest request;
    request.title = QStringLiteral("选择文本文件");
    request.filter = QStringLiteral("*.txt|*.txt");
    const QString path = m_prompts.openFileName(request);
    if (path.isEmpty())
        return;
    // A file that cannot be read leaves the text, and what it was read in, as they were.
    bool cut = false;
    // No encoding is forced on a fresh import, and readDocument reports the encoding it used. cut
    // is set when the file was read only in part.
    const auto document = readDocument(path, m_codePage, std::nullopt, &cut);
    if (!document)
        return;
    // The path is remembered only after a successful read, so a failed import keeps the old reload
    // target.
    m_imported = path;
    // The chooser is reset before it shows the detected encoding, so a choice made for an earlier
    // file does not carry over.
    m_encoding->reset();
    m_encoding->showEncoding(document->encoding);
    m_txtText->setPlainText(document->text);
    if (cut)
        warnCut();
}

void ConverterWindow::warnCut() {
    // The limit is shifted from bytes to megabytes: 16777216 >> 20 gives 16.
    m_prompts.message(AppTitle,
                      QStringLiteral("文件太大,只导入了前 %1 MB。").arg(pw::common::kLargestDocument >> 20),
                      MessageIcon::Warning);
}

void ConverterWindow::readImported() {
    bool cut = false;
    // The reread uses the encoding chosen in the chooser. A failed read leaves the text box as it
    // was.
    if (const auto document = readDocument(m_imported, m_codePage, m_encoding->chosen(), &cut)) {
        m_encoding->showEncoding(document->encoding);
        m_txtText->setPlainText(document->text);
        if (cut)
            warnCut();
    }
}

void ConverterWindow::save() {
    FileDialogRequest request;
    request.title = QStringLiteral("保存文件");
    request.filter = QStringLiteral("*.htm|*.htm|*.html|*.html|*.*|*.*");
    request.defaultSuffix = QStringLiteral("htm");
    // Asked here rather than by the dialog, after the extension is added, so the question is
    // about the file that would really be replaced.
    request.promptOverwrite = false;
    QString path;
    // The loop reopens the picker after the user declines to replace a file. Cancelling the picker
    // ends the save.
    for (;;) {
        path = m_prompts.saveFileName(request);
        if (path.isEmpty())
            return;
        // The existence check uses the path with the suffix added, the one writeResult will
        // actually write.
        path = withDefaultSuffix(path, request.defaultSuffix);
        if (!QFileInfo::exists(path))
            break;
        const QString replace =
            QStringLiteral("%1 已存在。\n要替换它吗?").arg(QDir::toNativeSeparators(path));
        // The question defaults to No, so a careless Enter does not replace the file.
        if (m_prompts.question(request.title, replace, MessageIcon::Warning, MessageButtons::YesNo,
                               MessageAnswer::No) == MessageAnswer::Yes)
            break;
    }

    // writeResult returns an empty string on success and a reason on failure.
    const QString reason = writeResult(path, m_txtASCII->result());
    if (!reason.isEmpty()) {
        m_prompts.message(AppTitle,
                          QStringLiteral("无法保存文件 %1\n%2").arg(QDir::toNativeSeparators(path), reason),
                          MessageIcon::Critical);
        return;
    }
    m_prompts.message(AppTitle, QStringLiteral("保存成功!"), MessageIcon::Information);
}

void ConverterWindow::preview() {
    // The preview always goes to the same file under the program folder, and each run overwrites
    // it.
    const QString path = previewFilePath(m_programDir);
    // The main program makes its Temp folder when it starts; Entitor may be run before it ever has.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString reason = writeResult(path, m_txtASCII->result());
    if (!reason.isEmpty()) {
        m_prompts.message(
            AppTitle, QStringLiteral("无法写入测试网页 %1\n%2").arg(QDir::toNativeSeparators(path), reason),
            MessageIcon::Critical);
        return;
    }
    // The shell opens the written file with whatever the desktop uses for it.
    m_shell.openDocument(path);
}

void ConverterWindow::copyResult() {
    // The clipboard gets resultText, while save and preview write result.
    m_prompts.setClipboardText(m_txtASCII->resultText());
}

void ConverterWindow::openBlog() {
    m_shell.openDocument(BlogAddress);
}

void ConverterWindow::openReadme() {
    // Readme.txt is looked for directly in the program folder.
    m_shell.openDocument(QDir(m_programDir).filePath(QStringLiteral("Readme.txt")));
}

void ConverterWindow::showAbout() {
    m_prompts.message(QStringLiteral("关于"),
                      QStringLiteral("Entitor\n作者:%1\n版本:2.0 Beta").arg(AuthorName),
                      MessageIcon::Information);
}

bool ConverterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_txtText) {
        // The box is cleared on focus only if it holds exactly the placeholder, and refilled on
        // leaving only if it is empty. The event still goes on to the base filter either way.
        if (event->type() == QEvent::FocusIn && m_txtText->document()->toRawText() == Placeholder)
            m_txtText->clear();
        else if (event->type() == QEvent::FocusOut && m_txtText->document()->isEmpty())
            m_txtText->setPlainText(Placeholder);
    }
    return QMainWindow::eventFilter(watched, event);
}

void ConverterWindow::keyPressEvent(QKeyEvent* event) {
    // Enter presses the focused button, and the default button everywhere else.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button in another window, or no focused button at all, falls back to cmdStart.
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        (focused && isAncestorOf(focused) ? focused : m_cmdStart)->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace entitor
