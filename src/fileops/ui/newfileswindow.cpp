/*
 * Builds and runs the new-files dialog. The user picks a type from the session's new-file type
 * list, a base name, an extension, a count and one of three content modes, and create() packs
 * these into a NewFilesRequest for createNewFiles. Choosing a type fills the name and extension
 * from that type's name and template path. The content mode enables either the text box or the
 * type box. eventFilter keeps a hint in the text box while it is empty and unfocused. A matching
 * template must exist before anything is made, and a success runs onCreated before the dialog
 * accepts.
 */
#include "newfileswindow.h"

#include "common/prompts.h"
#include "common/ui/numberbox.h"
#include "core/appsession.h"
#include "core/platform/filesystem.h"
#include "core/ui/infobox.h"
#include "fileops/newitems.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pw::fileops {

namespace {

// The placeholder shown in the content box. eventFilter compares against it, with or without one
// trailing newline, to tell the hint apart from real text.
const QString kContentHint = QStringLiteral("在此输入文件内容");

// Takes the text after the last '/', then the text after that name's last '.', lowercased.
// "/t/Sheet.XLSX" gives "xlsx", and a name with no dot gives an empty string. Only '/' is treated
// as a folder separator here.
QString templateExtension(const QString& templatePath) {
    const QString name = templatePath.mid(templatePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

NewFilesWindow::NewFilesWindow(core::AppSession& session, common::UserPrompts& prompts,
                               platform::FileSystem& fs, QString folder, QWidget* owner, bool topmost)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_session(session),
      m_prompts(prompts), m_fs(fs), m_folder(std::move(folder)) {
    setObjectName(QStringLiteral("frmFileNewFiles"));
    setWindowTitle(QStringLiteral("新建文件"));

    const auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };

    m_fraFileType = new QGroupBox(QStringLiteral("文件类型"), this);
    named(m_fraFileType, "fraFileType");
    m_cbFileType = new QComboBox(m_fraFileType);
    named(m_cbFileType, "cbFileType");
    m_cmdExtMenuFileType = new QPushButton(QStringLiteral(">"), m_fraFileType);
    named(m_cmdExtMenuFileType, "cmdExtMenuFileType");
    m_cmdExtMenuFileType->setToolTip(QStringLiteral("更多选项"));
    m_cmdExtMenuFileType->setAccessibleName(QStringLiteral("更多选项"));
    // Enter pressed in a field should reach the default OK button, not this one.
    m_cmdExtMenuFileType->setAutoDefault(false);
    // Editing the type list is a page of the preferences dialog; without one, no button.
    m_cmdExtMenuFileType->setEnabled(false);
    auto* typeRow = new QHBoxLayout(m_fraFileType);
    typeRow->addWidget(m_cbFileType, 1);
    typeRow->addWidget(m_cmdExtMenuFileType);

    auto* fraName = new QGroupBox(QStringLiteral("文件名称"), this);
    m_txtName = new QLineEdit(QStringLiteral("新建文件"), fraName);
    named(m_txtName, "txtName");
    (new QHBoxLayout(fraName))->addWidget(m_txtName);

    auto* fraExtName = new QGroupBox(QStringLiteral("文件扩展名"), this);
    m_txtExtName = new QLineEdit(QStringLiteral("txt"), fraExtName);
    named(m_txtExtName, "txtExtName");
    // The field stays disabled until the custom box is checked (connected below). typeChosen still
    // rewrites it on every type change.
    m_txtExtName->setEnabled(false);
    m_chkExtName = new QCheckBox(QStringLiteral("自定义"), fraExtName);
    named(m_chkExtName, "chkExtName");
    auto* extRow = new QHBoxLayout(fraExtName);
    extRow->addWidget(m_txtExtName, 1);
    extRow->addWidget(m_chkExtName);

    auto* fraCount = new QGroupBox(QStringLiteral("创建个数"), this);
    m_txtCount = new QLineEdit(QStringLiteral("1"), fraCount);
    named(m_txtCount, "txtCount");
    // Five characters cap what can be typed before makeNumberBox clamps the value.
    m_txtCount->setMaxLength(5);
    (new QHBoxLayout(fraCount))->addWidget(m_txtCount);

    auto* fraFile = new QGroupBox(QStringLiteral("文件内容"), this);
    m_modes = new QButtonGroup(this);
    const char* modeTexts[] = {"空文件", "输入内容(适用于新建纯文本类型文件)", "从文件导入"};
    for (int i = 0; i < 3; ++i) {
        m_obFile[i] = new QRadioButton(QString::fromUtf8(modeTexts[i]), fraFile);
        m_obFile[i]->setObjectName(QStringLiteral("obFile%1").arg(i));
        // These ids, 0 to 2, are what modeChosen receives and what create() casts to
        // NewFileContent, so the order of modeTexts is tied to that enum's values.
        m_modes->addButton(m_obFile[i], i);
    }
    // Empty-file mode at start matches the disabled content box; modeChosen is not called for it.
    m_obFile[0]->setChecked(true);
    // Starts as the hint plus a newline; eventFilter clears either form on focus.
    m_txtFile = new QPlainTextEdit(kContentHint + QLatin1Char('\n'), fraFile);
    named(m_txtFile, "txtFile");
    m_txtFile->setEnabled(false);
    // The filter swaps the hint out on focus-in and back in when focus leaves an empty box.
    m_txtFile->installEventFilter(this);
    // Typed content needs a few lines in sight; on a short screen the window gives way
    // elsewhere, and a taller window gives the editor the room.
    m_txtFile->setMinimumHeight(m_txtFile->fontMetrics().lineSpacing() * 4 + 2 * m_txtFile->frameWidth() +
                                int(2 * m_txtFile->document()->documentMargin()));
    m_txtFromFile = new QLineEdit(fraFile);
    named(m_txtFromFile, "txtFromFile");
    m_txtFromFile->setReadOnly(true);
    // Read by its own name, not as the path it holds.
    m_txtFromFile->setAccessibleName(QStringLiteral("导入文件的路径"));
    m_cmdBrowse = new QPushButton(QStringLiteral(">>"), fraFile);
    named(m_cmdBrowse, "cmdBrowse");
    m_cmdBrowse->setAccessibleName(QStringLiteral("浏览模板文件"));
    m_cmdBrowse->setAutoDefault(false);
    auto* fileLayout = new QGridLayout(fraFile);
    fileLayout->addWidget(m_obFile[0], 0, 0, 1, 2);
    fileLayout->addWidget(m_obFile[1], 1, 0, 1, 2);
    fileLayout->addWidget(m_txtFile, 2, 0, 1, 2);
    fileLayout->setRowStretch(2, 1);
    fileLayout->addWidget(m_obFile[2], 3, 0, 1, 2);
    fileLayout->addWidget(m_txtFromFile, 4, 0);
    fileLayout->addWidget(m_cmdBrowse, 4, 1);

    auto* cmdOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    named(cmdOK, "cmdOK");
    cmdOK->setDefault(true);
    auto* cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    named(cmdCancel, "cmdCancel");
    cmdCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    // The type beside the name, and the extension beside the count: the room goes to the
    // content, which is the one part that grows.
    auto* layout = new QVBoxLayout(this);
    auto* typeAndName = new QHBoxLayout;
    typeAndName->addWidget(m_fraFileType, 1);
    typeAndName->addWidget(fraName, 1);
    layout->addLayout(typeAndName);
    auto* extAndCount = new QHBoxLayout;
    extAndCount->addWidget(fraExtName, 2);
    extAndCount->addWidget(fraCount, 1);
    layout->addLayout(extAndCount);
    layout->addWidget(fraFile, 1);
    layout->addLayout(buttons);

    // Connected before fillTypes runs, but fillTypes blocks this signal and calls typeChosen
    // itself.
    connect(m_cbFileType, &QComboBox::currentIndexChanged, this, &NewFilesWindow::typeChosen);
    connect(m_chkExtName, &QCheckBox::toggled, m_txtExtName, &QLineEdit::setEnabled);
    connect(m_modes, &QButtonGroup::idClicked, this, &NewFilesWindow::modeChosen);
    // The box holds a whole number; more than the commands accept becomes the largest count.
    common::makeNumberBox(m_txtCount, [](const QString& typed) {
        // The text is reduced to its leading integer and kept between 0 and kMaxNewItems, so a
        // negative count becomes 0. The result is written back into the box as text.
        return QString::number(std::clamp(leadingInteger(typed), 0, kMaxNewItems));
    });
    connect(m_cmdBrowse, &QPushButton::clicked, this, &NewFilesWindow::browse);
    // After the editor returns, the list is re-read, which resets the name and extension to those
    // of the first type.
    connect(m_cmdExtMenuFileType, &QPushButton::clicked, this, [this] {
        if (!m_editTypes)
            return;
        m_editTypes();
        fillTypes();
    });
    connect(cmdOK, &QPushButton::clicked, this, &NewFilesWindow::create);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Fills the combo and, when there is a type, sets the name and extension from the first one.
    fillTypes();
    if (topmost)
        core::setWindowOnTop(this, true);
}

// An empty function disables the ">" button again. Its handler also checks m_editTypes before
// calling it.
void NewFilesWindow::setTypeEditor(std::function<void()> editTypes) {
    m_editTypes = std::move(editTypes);
    m_cmdExtMenuFileType->setEnabled(bool(m_editTypes));
}

// The blocker stops clear(), addItem() and setCurrentIndex() from firing currentIndexChanged, so
// typeChosen runs exactly once, for index 0. An empty type list leaves the combo empty and the
// name and extension fields as they were.
void NewFilesWindow::fillTypes() {
    const QSignalBlocker quiet(m_cbFileType);
    m_cbFileType->clear();
    for (const core::NewFileType& type : m_session.newFileTypes().types())
        m_cbFileType->addItem(type.name);
    if (m_cbFileType->count() > 0) {
        m_cbFileType->setCurrentIndex(0);
        typeChosen(0);
    }
}

// The range check covers -1, which an emptied combo reports. The name becomes "新建 " plus the type
// name, and the extension is derived from the template path.
void NewFilesWindow::typeChosen(int index) {
    const QList<core::NewFileType>& types = m_session.newFileTypes().types();
    if (index < 0 || index >= types.size())
        return;
    m_txtName->setText(QStringLiteral("新建 ") + types.at(index).name);
    m_txtExtName->setText(templateExtension(types.at(index).templatePath));
}

// Mode 1 (typed content) enables the text box and mode 0 (empty file) enables the type box. Mode 2
// disables both, leaving the path field and browse button, which stay enabled in every mode.
void NewFilesWindow::modeChosen(int mode) {
    m_txtFile->setEnabled(mode == 1);
    m_fraFileType->setEnabled(mode == 0);
}

// Only the content box is watched. Every event still goes on to QDialog::eventFilter, so the
// editor handles focus itself as usual.
bool NewFilesWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_txtFile) {
        const QString text = m_txtFile->toPlainText();
        if (event->type() == QEvent::FocusIn &&
            (text == kContentHint || text == kContentHint + QLatin1Char('\n')))
            m_txtFile->clear();
        else if (event->type() == QEvent::FocusOut && text.isEmpty())
            m_txtFile->setPlainText(kContentHint);
    }
    return QDialog::eventFilter(watched, event);
}

// A cancelled file dialog returns an empty name, which leaves the previous path in place.
void NewFilesWindow::browse() {
    common::FileDialogRequest request;
    request.title = QStringLiteral("浏览文件");
    request.filter = QStringLiteral("*.*|*.*");
    const QString chosen = m_prompts.openFileName(request);
    if (!chosen.isEmpty())
        m_txtFromFile->setText(chosen);
}

// The steps run in a fixed order: count, template, request, import-source check, then creation.
// Each failure shows a message and returns with the dialog still open.
void NewFilesWindow::create() {
    const core::LogWriter& log = m_session.log();
    const int count = common::takeNumber(m_txtCount).toInt();
    const QList<core::NewFileType>& types = m_session.newFileTypes().types();
    const int index = m_cbFileType->currentIndex();
    const QString templatePath =
        index >= 0 && index < types.size()
            ? core::expandTemplatePath(types.at(index).templatePath, m_session.installation().installFolder())
            : QString();
    // The template, expanded against the install folder, is checked in every content mode, even
    // when importing a file. A type whose template is absent therefore blocks creation.
    if (templatePath.isEmpty() || !m_fs.fileExists(templatePath)) {
        m_prompts.message(QStringLiteral("错误"), QStringLiteral("没有找到模板文件!"),
                          common::MessageIcon::Critical);
        log.write(QStringLiteral("新建文件 没有找到模板文件."), core::LogKind::FileOperation);
        return;
    }

    NewFilesRequest request;
    request.folder = m_folder;
    request.name = m_txtName->text();
    request.extension = m_txtExtName->text();
    request.count = count;
    request.content = static_cast<NewFileContent>(m_modes->checkedId());
    request.templatePath = templatePath;
    // The box's lines go out as the system writes text lines.
    request.text = m_txtFile->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The source path is taken whatever the mode, but only FromFile checks it below.
    request.sourcePath = m_txtFromFile->text();
    request.scratchFolder = m_session.installation().tempFolder();
    // Import mode needs an existing source file. This check comes after the template check, so a
    // missing template is reported first.
    if (request.content == NewFileContent::FromFile &&
        (request.sourcePath.isEmpty() || !m_fs.fileExists(request.sourcePath))) {
        m_prompts.message(QStringLiteral("批量文件新建"), QStringLiteral("请选择一个文件!"),
                          common::MessageIcon::Warning);
        return;
    }

    // createNewFiles receives the session's code page. A false OpResult carries the error text
    // shown and logged below.
    const platform::OpResult made = createNewFiles(m_fs, m_session.codePage(), request);
    if (!made) {
        m_prompts.message(QStringLiteral("文件批量新建"), QStringLiteral("创建失败!\n") + made.error,
                          common::MessageIcon::Critical);
        // The same failure line goes to both the file-operation log and the software log.
        const QString line = QStringLiteral("错误 文件批量新建 ") + made.error;
        log.write(line, core::LogKind::FileOperation);
        log.write(line, core::LogKind::Software);
        return;
    }
    m_prompts.message(QStringLiteral("新建文件"), QStringLiteral("文件创建成功!"),
                      common::MessageIcon::Information);
    // The log line quotes the count box's text as it stands.
    log.write(QStringLiteral("完成 文件新建,创建了 ") + m_txtCount->text() + QStringLiteral(" 个文件"),
              core::LogKind::FileOperation);
    // onCreated runs before accept(), so it runs while the dialog is still open.
    if (onCreated)
        onCreated();
    accept();
}

} // namespace pw::fileops
