/*
 * Builds and runs the modal preferences dialog, where a list of nine categories picks one of nine
 * framed pages in a stacked widget. Settings pass through m_model: fillFromSettings copies the
 * configuration into it and showControls paints the controls from it. Check boxes write their flag
 * into the configuration and the model the moment they are clicked. Text boxes and list rows are
 * copied back only on close, where takeOverOnClose may refuse them. New-file types and scan
 * keywords are edited directly in the session's models, and the restore page hands the ticked
 * groups to RestoreDefaults.
 */
#include "optionswindow.h"

#include "common/atomicfile.h"
#include "core/listfiles.h"
#include "core/logwriter.h"
#include "core/ui/infobox.h"
#include "prefs/keywordlist.h"
#include "prefs/restoredefaults.h"
#include "prefs/ui/tipswindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace pw::prefs {

using common::MessageAnswer;
using common::MessageButtons;
using common::MessageIcon;

namespace {

// Each page has two captions. entry is the text in the category list, where two leading spaces
// mark a sub-page of the one above. frame is the caption of the page's group box.
struct PageNames {
    const char* entry;
    const char* frame;
};
// Nine rows, in the order the constructor builds the pages. Row i is category i, stacked page i
// and, through the cast in selectPage, OptionsPage value i.
constexpr PageNames kPages[] = {
    {"文件浏览", "文件浏览"},           {"安全设置", "安全设置"},           {"工具设置", "工具设置"},
    {"  文本字符转换", "文本字符转换"}, {"  新建文件类型", "新建文件类型"}, {"文件类型", "文件类型"},
    {"文件扫描", "文件扫描(!)"},        {"软件设置", "软件设置"},           {"还原默认", "还原默认"},
};

// This legend is shown under both the antivirus argument box and the open-with argument box.
const QString kArgumentsHelp = QStringLiteral(
    "%f:文件全路径    %n:文件名称\r\n%e:文件扩展名    %d:文件所在目录\r\n\r\n一般软件调用参数默认为:\"%f\"");
// Two description|pattern pairs, offering .lst files or any file.
const QString kListFilter = QStringLiteral("*.lst|*.lst|*.*|*.*");

QPushButton* makeButton(const QString& text, const QByteArray& objectName, QWidget* parent,
                        const QString& tooltip = QString()) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    // With auto-default off, Enter keeps going to the default 关闭 button instead of whichever
    // button has focus.
    button->setAutoDefault(false);
    if (!tooltip.isEmpty()) {
        button->setToolTip(tooltip);
        // "+", "-", "*" and ">>" say nothing read aloud.
        button->setAccessibleName(tooltip);
    }
    return button;
}

QLineEdit* makeEdit(const char* objectName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

QLabel* makeText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Rows as tall as a line that holds Chinese and Latin characters alike, so that a list of
// full-width characters and its list of half-width partners stay row by row side by side.
class PairRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is the larger of the normal hint and the height of a probe item. The probe's text
    // mixes a Chinese character, a full-width letter and comma, Latin letters and a descender.
    // Partner rows therefore come out equally tall whatever each one holds.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem probe = option;
        initStyleOption(&probe, index);
        probe.text = QStringLiteral("中Ａ，A,Wg");
        const QWidget* view = option.widget;
        const QStyle* style = view ? view->style() : QApplication::style();
        size.setHeight(std::max(size.height(),
                                style->sizeFromContents(QStyle::CT_ItemViewItem, &probe, {}, view).height()));
        return size;
    }
};

QListWidget* makeList(const char* objectName, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(objectName));
    // Uniform sizes let the view use one row's size for every row, which suits lists of single
    // characters.
    list->setUniformItemSizes(true);
    return list;
}

// Returns the row texts from top to bottom, the form in which PreferencesModel keeps its lists.
QStringList rowsOf(const QListWidget* list) {
    QStringList rows;
    rows.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        rows.append(list->item(i)->text());
    return rows;
}

// Clears first, so filling the controls again replaces the rows instead of piling them up.
void setRows(QListWidget* list, const QStringList& rows) {
    list->clear();
    list->addItems(rows);
}

// Rows of a list, top to bottom, whose entries are selected.
QList<int> selectedRowsOf(const QAbstractItemView* view) {
    // From the ranges themselves: the model's list of selected rows asks every range about
    // every row, which grows with the square of a scattered selection.
    QList<int> rows;
    // For example, ranges over rows 5–6 and 2–3 give 5,6,2,3. The sort turns that into 2,3,5,6,
    // and unique drops any row that two ranges both cover.
    for (const QItemSelectionRange& range : view->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

OptionsWindow::OptionsWindow(core::AppSession& session, common::UserPrompts& prompts, common::Shell& shell,
                             core::MainWindowAccess& mainWindow, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_session(session),
      m_prompts(prompts), m_shell(shell), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("首选项"));
    setModal(true);

    m_lstOptions = new QListWidget(this);
    m_lstOptions->setObjectName(QStringLiteral("lstOptions"));
    m_lstOptions->setAccessibleName(QStringLiteral("设置类别"));
    m_lstOptions->setFixedWidth(core::twipsToPixels(1800));
    m_frames = new QStackedWidget(this);
    m_frames->setObjectName(QStringLiteral("fraOptions"));
    // Each builder creates its page and sets the member controls on it. All of them must run here,
    // because showControls and readControls reach every one of those members.
    QWidget* pages[] = {buildFileBrowsingPage(),   buildSecurityPage(),     buildToolsPage(),
                        buildTextConversionPage(), buildNewFileTypesPage(), buildFileTypesPage(),
                        buildFileScanPage(),       buildSoftwarePage(),     buildRestorePage()};
    // 9 is the count of both kPages and pages. Each page is wrapped in a group box captioned with
    // its frame name and named fraOption0 to fraOption8.
    for (int i = 0; i < 9; ++i) {
        m_lstOptions->addItem(QString::fromUtf8(kPages[i].entry));
        auto* frame = new QGroupBox(QString::fromUtf8(kPages[i].frame), m_frames);
        frame->setObjectName(QStringLiteral("fraOption%1").arg(i));
        auto* frameLayout = new QVBoxLayout(frame);
        frameLayout->addWidget(pages[i]);
        m_frames->addWidget(frame);
    }
    // The category row drives the stacked page, so selectPage and currentPage work through
    // m_lstOptions alone.
    connect(m_lstOptions, &QListWidget::currentRowChanged, m_frames, &QStackedWidget::setCurrentIndex);

    auto* lblNote = new QLabel(QStringLiteral("标记(*)需要重新启动 Pathwick,(!)需要占用更多系统资源."), this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setStyleSheet(QStringLiteral("color: red;"));
    auto* cmdClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &OptionsWindow::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(m_lstOptions);
    body->addWidget(m_frames, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblNote, 1);
    bottom->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);

    // 7800 by 6280 twips, converted to pixels.
    resize(core::twipsToPixels(7800), core::twipsToPixels(6280));
    // Row 0 is selected, and through the connection above this shows the file-browsing page.
    m_lstOptions->setCurrentRow(0);
    // The restore progress bar stays hidden until a restore run reports a value.
    m_pbReConfigs->hide();
}

// Looks only among direct children named frmOptions, so the dialog is found only when it was
// created with the main window as its owner. A null main window gives nullptr.
OptionsWindow* OptionsWindow::of(const QWidget* mainWindow) {
    return mainWindow ? mainWindow->findChild<OptionsWindow*>(QStringLiteral("frmOptions"),
                                                              Qt::FindDirectChildrenOnly)
                      : nullptr;
}

// ---- Pages ------------------------------------------------------------------------------

QCheckBox* OptionsWindow::flagBox(const char* objectName, const QString& caption,
                                  qint16 core::AppConfig::*field, bool PreferencesModel::*control,
                                  QWidget* parent) {
    // field points into the configuration and control into the model. showControls walks the map
    // from box to control to tick the boxes again.
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(objectName));
    m_flagBoxes.insert(box, control);
    // A flag is written the moment it is clicked.
    connect(box, &QCheckBox::clicked, this, [this, field, control](bool checked) {
        // clicked fires only for the user's own click, not for setChecked in showControls, so
        // refilling the controls writes nothing back.
        m_session.config().*field = core::flagOf(checked);
        m_model.*control = checked;
    });
    return box;
}

QLabel* OptionsWindow::helpLabel(const char* objectName, const QString& tooltip, const QString& tipName,
                                 QWidget* parent) {
    // A red "[?]" with a pointing-hand cursor. The window filters its mouse events, and
    // eventFilter opens the tip stored for it in m_helpTips.
    auto* label = new QLabel(QStringLiteral("[?]"), parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setStyleSheet(QStringLiteral("color: red;"));
    label->setToolTip(tooltip);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    m_helpTips.insert(label, tipName);
    return label;
}

QWidget* OptionsWindow::buildFileBrowsingPage() {
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    // Rows 0–2 hold the flags and their help labels, rows 3–5 the search address, row 6 the icon
    // box, and row 7 takes the spare height.
    layout->addWidget(flagBox("checkAutoPlay", QStringLiteral("自动播放文件(包括Flash)"),
                              &core::AppConfig::AutoPlay, &PreferencesModel::checkAutoPlay, page),
                      0, 0);
    layout->addWidget(
        helpLabel("lblHelpAutoPlay", QStringLiteral("这是什么?"), QStringLiteral("媒体文件预览"), page), 0,
        1);
    layout->addWidget(flagBox("chkShowHiddenFiles", QStringLiteral("显示隐藏和系统属性的文件"),
                              &core::AppConfig::ShowHiddenFiles, &PreferencesModel::chkShowHiddenFiles, page),
                      1, 0);
    layout->addWidget(flagBox("chkShowFolderInfo",
                              QStringLiteral("显示文件夹或驱动器信息(大文件夹会比较慢)(!)"),
                              &core::AppConfig::ShowFolderInfo, &PreferencesModel::chkShowFolderInfo, page),
                      2, 0);
    layout->addWidget(
        helpLabel("lblHelpFolderInfo", QStringLiteral("这是什么?"), QStringLiteral("显示文件夹信息"), page),
        2, 1);
    // Beside the design's options: the classic look has no icons in the file list.
    m_chkShowFileIcons = new QCheckBox(QStringLiteral("在文件列表中显示文件图标"), page);
    m_chkShowFileIcons->setObjectName(QStringLiteral("chkShowFileIcons"));
    // Unlike the flag boxes, this writes the desktop settings rather than the configuration. It
    // refreshes the file lists at once, so the change shows while the dialog is still open.
    connect(m_chkShowFileIcons, &QCheckBox::clicked, this, [this](bool checked) {
        m_session.desktop().showFileIcons = checked;
        m_mainWindow.applySettings(core::ApplySettingsMode::RefreshLists);
    });
    layout->addWidget(m_chkShowFileIcons, 6, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("信息搜索网址:"), page), 3, 0, 1, 2);
    m_txtSearchURL = makeEdit("txtSearchURL", page);
    m_txtSearchURL->setAccessibleName(QStringLiteral("信息搜索网址"));
    layout->addWidget(m_txtSearchURL, 4, 0, 1, 2);
    layout->addWidget(
        makeText(QStringLiteral("\"信息搜索网址\"中的\"%keyword\"在搜索时将被替换为关键字."), page), 5, 0, 1,
        2);
    layout->setRowStretch(7, 1);
    layout->setColumnStretch(0, 1);
    return page;
}

QWidget* OptionsWindow::buildSecurityPage() {
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(flagBox("chkOpenExe", QStringLiteral("允许运行可执行文件(exe,com,bat,pif,scr)"),
                              &core::AppConfig::OpenExe, &PreferencesModel::chkOpenExe, page),
                      0, 0, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("杀毒软件路径:"), page), 1, 0);
    m_txtAVName = makeEdit("txtAVName", page);
    m_txtAVName->setAccessibleName(QStringLiteral("杀毒软件路径"));
    layout->addWidget(m_txtAVName, 1, 1);
    auto* browse = makeButton(QStringLiteral(">>"), "cmdAVBrowse", page);
    browse->setAccessibleName(QStringLiteral("浏览杀毒软件"));
    // A cancelled file dialog leaves the path as it was. A chosen path is shown with the
    // platform's separators.
    connect(browse, &QPushButton::clicked, this, [this] {
        common::FileDialogRequest request;
        request.title = QStringLiteral("浏览文件");
        request.filter = QStringLiteral("杀毒软件主程序(*.exe)|*.exe");
        const QString chosen = m_prompts.openFileName(request);
        if (!chosen.isEmpty())
            m_txtAVName->setText(QDir::toNativeSeparators(chosen));
    });
    layout->addWidget(browse, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("软件调用参数:"), page), 2, 0);
    m_txtAVCmd = makeEdit("txtAVCmd", page);
    m_txtAVCmd->setAccessibleName(QStringLiteral("软件调用参数"));
    layout->addWidget(m_txtAVCmd, 2, 1);
    layout->addWidget(
        helpLabel("lblHelpAVCmd", QStringLiteral("查看参数列表"), QStringLiteral("打开文件命令参数"), page),
        2, 2);
    layout->addWidget(makeText(kArgumentsHelp, page), 3, 0, 1, 3);
    layout->setRowStretch(4, 1);
    return page;
}

QWidget* OptionsWindow::buildToolsPage() {
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(flagBox("checkOLECopyFile", QStringLiteral("启用拖放复制文件"),
                              &core::AppConfig::OLECopyFile, &PreferencesModel::checkOLECopyFile, page),
                      0, 0, 1, 2);
    layout->addWidget(flagBox("chkFileFindULCase", QStringLiteral("查找文件时区分关键字大小写"),
                              &core::AppConfig::FileFindULCase, &PreferencesModel::chkFileFindULCase, page),
                      1, 0, 1, 2);
    layout->addWidget(flagBox("chkDOSShellClose", QStringLiteral("DOS命令行运行完毕时关闭窗口"),
                              &core::AppConfig::DOSShellClose, &PreferencesModel::chkDOSShellClose, page),
                      2, 0, 1, 2);
    layout->addWidget(flagBox("chkAutoSaveRenConfig", QStringLiteral("自动保存及加载文件重命名的方案"),
                              &core::AppConfig::AutoSaveRenConfig, &PreferencesModel::chkAutoSaveRenConfig,
                              page),
                      3, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("用其它程序打开文件命令参数:"), page), 4, 0, 1, 2);
    m_txtOpenByOthersCmd = makeEdit("txtOpenByOthersCmd", page);
    m_txtOpenByOthersCmd->setAccessibleName(QStringLiteral("用其它程序打开文件命令参数"));
    layout->addWidget(m_txtOpenByOthersCmd, 5, 0);
    layout->addWidget(
        helpLabel("lblHelpOpenCmd", QStringLiteral("查看参数列表"), QStringLiteral("打开文件命令参数"), page),
        5, 1);
    layout->addWidget(makeText(kArgumentsHelp, page), 6, 0, 1, 2);
    layout->setRowStretch(7, 1);
    layout->setColumnStretch(0, 1);
    return page;
}

QWidget* OptionsWindow::buildTextConversionPage() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    // Builds one framed pair of lists with +, - and * buttons. left and right are references, so
    // the caller's members receive the new lists.
    auto pairBox = [this, page, layout](const QString& caption, const char* leftName, const char* rightName,
                                        const char* prefix, QListWidget*& left, QListWidget*& right,
                                        const QString& leftPrompt, const QString& rightPrompt) {
        auto* box = new QGroupBox(caption, page);
        left = makeList(leftName, box);
        right = makeList(rightName, box);
        for (QListWidget* list : {left, right})
            list->setItemDelegate(new PairRowDelegate(list));
        // "请输入全角字符:" names the list of full-width characters.
        left->setAccessibleName(leftPrompt.mid(3).chopped(1));
        // mid(3) drops the three characters of 请输入 and chopped(1) drops the colon, so "请输入半角字符:"
        // gives "半角字符".
        right->setAccessibleName(rightPrompt.mid(3).chopped(1));
        // The two lists are one table: a row picked in one is picked in its partner.
        QListWidget* l = left;
        // Plain pointers are taken here, so the lambdas below hold the lists themselves rather
        // than references to the caller's members.
        QListWidget* r = right;
        connect(l, &QListWidget::currentRowChanged, r, [r](int row) {
            // The check stops a row change from bouncing back and forth between the partners.
            if (r->currentRow() != row)
                r->setCurrentRow(row);
        });
        connect(r, &QListWidget::currentRowChanged, l, [l](int row) {
            if (l->currentRow() != row)
                l->setCurrentRow(row);
        });
        // Button names are the prefix plus Add, Del or Edit, for example cmdSBCAdd.
        const QByteArray base(prefix);
        auto* add = makeButton(QStringLiteral("+"), base + "Add", box, QStringLiteral("添加"));
        auto* del = makeButton(QStringLiteral("-"), base + "Del", box, QStringLiteral("删除"));
        auto* edit = makeButton(QStringLiteral("*"), base + "Edit", box, QStringLiteral("修改"));
        connect(add, &QPushButton::clicked, this, [=, this] { addPair(l, r, leftPrompt, rightPrompt); });
        connect(del, &QPushButton::clicked, this, [=, this] { deletePair(l, r); });
        connect(edit, &QPushButton::clicked, this, [=, this] { editPair(l, r, leftPrompt, rightPrompt); });
        auto* grid = new QGridLayout(box);
        grid->addWidget(l, 0, 0, 4, 1);
        grid->addWidget(r, 0, 1, 4, 1);
        grid->addWidget(add, 0, 2);
        grid->addWidget(del, 1, 2);
        grid->addWidget(edit, 2, 2);
        layout->addWidget(box);
    };
    // Full-width characters go in the left list and their half-width partners in the right.
    pairBox(QStringLiteral("全角/半角字符"), "lstSBC", "lstDBC", "cmdSBC", m_lstSBC, m_lstDBC,
            QStringLiteral("请输入全角字符:"), QStringLiteral("请输入半角字符:"));
    pairBox(QStringLiteral("中文/英文标点"), "lstCHSInterpunction", "lstENGInterpunction", "cmdInterpunction",
            m_lstCHSInterpunction, m_lstENGInterpunction, QStringLiteral("请输入中文标点:"),
            QStringLiteral("请输入英文标点:"));
    return page;
}

QWidget* OptionsWindow::buildNewFileTypesPage() {
    auto* page = new QWidget(this);
    m_lstvNewFileType = new QTableView(page);
    m_lstvNewFileType->setObjectName(QStringLiteral("lstvNewFileType"));
    m_lstvNewFileType->setAccessibleName(QStringLiteral("新建文件类型"));
    // The table shows the session's own model, so adding and removing types changes the session at
    // once, not on close.
    m_lstvNewFileType->setModel(&m_session.newFileTypes());
    m_lstvNewFileType->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No in-place editing: types change only through the buttons.
    m_lstvNewFileType->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lstvNewFileType->verticalHeader()->hide();
    m_lstvNewFileType->horizontalHeader()->setStretchLastSection(true);
    m_lstvNewFileType->setColumnWidth(0, 160);
    auto* add = makeButton(QStringLiteral("新建类型(&N)"), "cmdNewFileTypeAdd", page);
    auto* del = makeButton(QStringLiteral("删除类型(&R)"), "cmdNewFileTypeDel", page);
    connect(add, &QPushButton::clicked, this, &OptionsWindow::addNewFileType);
    connect(del, &QPushButton::clicked, this, &OptionsWindow::deleteNewFileType);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_lstvNewFileType, 1);
    layout->addLayout(buttons);
    layout->addWidget(
        makeText(QStringLiteral(
                     "模板文件是一个内容为空的文档(不一定是0字节的文件).\r\n\"%APP_PATH%\"表示软件安装目录."),
                 page));
    return page;
}

QWidget* OptionsWindow::buildFileTypesPage() {
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(
        helpLabel("lblHelpFileType", QStringLiteral("什么是\"文件类型\"?"), QStringLiteral("文件类型"), page),
        0, 1, Qt::AlignRight);
    const QString captions[] = {QStringLiteral("文本"), QStringLiteral("图像"),
                                QStringLiteral("媒体(播放器)"), QStringLiteral("网页(浏览器)")};
    // Four boxes in a 2 by 2 grid below the help label: k=0 goes to row 1 column 0, k=1 to row 1
    // column 1, k=2 to row 2 column 0, and k=3 to row 2 column 1.
    for (int k = 0; k < 4; ++k) {
        auto* box = new QGroupBox(captions[k], page);
        // The lists are named lstFileType0 to lstFileType3.
        QListWidget* list = makeList(QStringLiteral("lstFileType%1").arg(k).toLatin1().constData(), box);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_lstFileType[k] = list;
        list->setAccessibleName(captions[k]);
        const QByteArray base = QByteArray("cmdFileType") + QByteArray::number(k);
        auto* add = makeButton(QStringLiteral("+"), base + "Add", box, QStringLiteral("添加"));
        auto* del = makeButton(QStringLiteral("-"), base + "Del", box, QStringLiteral("删除"));
        auto* edit = makeButton(QStringLiteral("*"), base + "Edit", box, QStringLiteral("修改"));
        connect(add, &QPushButton::clicked, this, [this, list] {
            const QString typed =
                m_prompts.input(QStringLiteral("增加文件类型"), QStringLiteral("请输入文件扩展名:"))
                    .value_or(QString());
            // A cancelled or empty answer adds nothing. The text is neither trimmed nor checked
            // for duplicates.
            if (!typed.isEmpty())
                list->addItem(typed);
        });
        // Deleting the items takes them out of the list. Every selected row goes, without a
        // question.
        connect(del, &QPushButton::clicked, this, [list] { qDeleteAll(list->selectedItems()); });
        connect(edit, &QPushButton::clicked, this, [this, list] {
            // Edits the current item only, even when several rows are selected.
            QListWidgetItem* item = list->currentItem();
            if (!item)
                return;
            const QString typed =
                m_prompts
                    .input(QStringLiteral("编辑文件类型"), QStringLiteral("请输入文件扩展名:"), item->text())
                    .value_or(QString());
            if (!typed.isEmpty())
                item->setText(typed);
        });
        auto* grid = new QGridLayout(box);
        grid->addWidget(list, 0, 0, 4, 1);
        grid->addWidget(add, 0, 1);
        grid->addWidget(del, 1, 1);
        grid->addWidget(edit, 2, 1);
        layout->addWidget(box, 1 + k / 2, k % 2);
    }
    return page;
}

QWidget* OptionsWindow::buildFileScanPage() {
    auto* page = new QWidget(this);
    m_lstFileScanList = new QListView(page);
    m_lstFileScanList->setObjectName(QStringLiteral("lstFileScanList"));
    m_lstFileScanList->setAccessibleName(QStringLiteral("扫描关键字"));
    // As with the new-file types, the keyword list edits the session's model directly.
    m_lstFileScanList->setModel(&m_session.fileScanList());
    m_lstFileScanList->setUniformItemSizes(true);
    m_lstFileScanList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstFileScanList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter gives the list Insert for add and Delete for delete.
    m_lstFileScanList->installEventFilter(this);
    connect(m_lstFileScanList, &QListView::doubleClicked, this, &OptionsWindow::editKeywords);

    auto* add = makeButton(QStringLiteral("增加(&A)"), "cmdFileScanAdd", page);
    auto* del = makeButton(QStringLiteral("删除(&D)"), "cmdFileScanDel", page);
    auto* edit = makeButton(QStringLiteral("修改(&E)"), "cmdFileScanEdit", page);
    auto* io = makeButton(QStringLiteral("导入/导出(&I)"), "cmdFileScanIO", page);
    auto* menu = new QMenu(io);
    menu->setObjectName(QStringLiteral("mnuFileScanIO"));
    QAction* import = menu->addAction(QStringLiteral("导入列表(&I)..."));
    import->setObjectName(QStringLiteral("mnuFileScanImport"));
    QAction* exportList = menu->addAction(QStringLiteral("导出列表(&O)..."));
    exportList->setObjectName(QStringLiteral("mnuFileScanExport"));
    // The menu hangs on the button, which opens it when clicked.
    io->setMenu(menu);
    connect(add, &QPushButton::clicked, this, &OptionsWindow::addKeyword);
    connect(del, &QPushButton::clicked, this, &OptionsWindow::deleteKeywords);
    connect(edit, &QPushButton::clicked, this, &OptionsWindow::editKeywords);
    connect(import, &QAction::triggered, this, &OptionsWindow::importKeywords);
    connect(exportList, &QAction::triggered, this, &OptionsWindow::exportKeywords);

    m_obFSLScanALL = new QRadioButton(QStringLiteral("文件名为关键字时弹出提示"), page);
    m_obFSLScanALL->setObjectName(QStringLiteral("obFSLScanALL"));
    m_obFSLScanPart = new QRadioButton(QStringLiteral("文件名中含有关键字时弹出提示"), page);
    m_obFSLScanPart->setObjectName(QStringLiteral("obFSLScanPart"));
    for (QRadioButton* option : {m_obFSLScanALL, m_obFSLScanPart}) {
        // Both options share one handler. It reads which of the two is now checked and stores that
        // in both the configuration and the model.
        connect(option, &QRadioButton::clicked, this, [this] {
            const bool part = m_obFSLScanPart->isChecked();
            m_session.config().FSLScanPart = core::flagOf(part);
            m_model.obFSLScanPart = part;
        });
    }

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {add, del, edit, io})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_lstFileScanList, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addWidget(m_obFSLScanALL);
    layout->addWidget(m_obFSLScanPart);
    return page;
}

QWidget* OptionsWindow::buildSoftwarePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(flagBox("checkWriteLog", QStringLiteral("写文件操作日志"), &core::AppConfig::WriteLog,
                              &PreferencesModel::checkWriteLog, page));
    layout->addWidget(flagBox("checkRunMT", QStringLiteral("允许运行多个线程 (*)"), &core::AppConfig::RunMT,
                              &PreferencesModel::checkRunMT, page));
    layout->addWidget(flagBox("chkShowTips", QStringLiteral("启动时显示漫游 Pathwick (*)"),
                              &core::AppConfig::ShowTips, &PreferencesModel::chkShowTips, page));
    layout->addWidget(flagBox("chkRightExit", QStringLiteral("检查上次是否正确退出软件 (*)"),
                              &core::AppConfig::RightExitCheck, &PreferencesModel::chkRightExit, page));
    layout->addWidget(flagBox("chkSaveWindowPlace", QStringLiteral("退出时记住主窗口的位置"),
                              &core::AppConfig::SaveWindowPlace, &PreferencesModel::chkSaveWindowPlace,
                              page));
    auto* setPassword = makeButton(QStringLiteral("设置启动密码(*)"), "cmdSetPassword", page);
    // The password change works on the configuration directly and does not pass through the model.
    connect(setPassword, &QPushButton::clicked, this,
            [this] { changeStartPassword(m_session.config(), m_prompts); });
    auto* clearLog = makeButton(QStringLiteral("清空软件日志(&C)"), "cmdClearLog", page);
    connect(clearLog, &QPushButton::clicked, this, &OptionsWindow::clearSoftwareLogs);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(setPassword);
    buttons->addWidget(clearLog);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(
        makeText(QStringLiteral(
                     "如忘记软件启动密码请删除软件安装目录下的\r\nConfig\\Config.cfg 文件,但软件配置会丢失."),
                 page));
    layout->addStretch(1);
    return page;
}

QWidget* OptionsWindow::buildRestorePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("选择要还原的设置:"), page));
    m_chkReConfigsSel = new QCheckBox(QStringLiteral("全部选择"), page);
    m_chkReConfigsSel->setObjectName(QStringLiteral("chkReConfigsSel"));
    layout->addWidget(m_chkReConfigsSel);
    const QString captions[] = {QStringLiteral("一般选项"),       QStringLiteral("文件扫描列表"),
                                QStringLiteral("软件历史记录"),   QStringLiteral("软件日志"),
                                QStringLiteral("批量重命名方案"), QStringLiteral("书签夹配置"),
                                QStringLiteral("新建文件类型")};
    for (int g = 0; g < 7; ++g) {
        auto* box = new QCheckBox(captions[g], page);
        box->setObjectName(QStringLiteral("chkReConfigs%1").arg(g));
        // toggled also fires for setChecked, so ticks made by code, as in setRestoreGroupsTicked
        // or clearSoftwareLogs, reach the model too.
        connect(box, &QCheckBox::toggled, this, [this, g](bool on) { m_model.chkReConfigs[g] = on; });
        m_chkReConfigs[g] = box;
        layout->addWidget(box);
    }
    // Uses clicked rather than toggled, so setChecked on this box from showControls or
    // setRestoreGroupsTicked does not start another round of ticking.
    connect(m_chkReConfigsSel, &QCheckBox::clicked, this, [this](bool on) { setRestoreGroupsTicked(on); });
    auto* run = makeButton(QStringLiteral("还原设置(&R)"), "cmdReOptions", page);
    // ask is passed as true on to the restore run.
    connect(run, &QPushButton::clicked, this, [this] { restoreDefaults(true); });
    m_pbReConfigs = new QProgressBar(page);
    m_pbReConfigs->setObjectName(QStringLiteral("pbReConfigs"));
    // The bar's range matches the values the restore run reports through progress.
    m_pbReConfigs->setRange(0, 8);
    run->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(run);
    bottom->addWidget(m_pbReConfigs, 1);
    layout->addLayout(bottom);
    layout->addStretch(1);
    return page;
}

// ---- Settings in and out ----------------------------------------------------------------

void OptionsWindow::fillFromSettings() {
    // The model is filled from the configuration first, then the controls are painted from it. The
    // order matters because showControls reads only the model and the desktop settings.
    m_model.fillFrom(m_session.config());
    showControls();
}

void OptionsWindow::showControls() {
    // Read from the desktop settings, because this box has no entry in the model.
    m_chkShowFileIcons->setChecked(m_session.desktop().showFileIcons);
    // Each box gets its model member through the pointer that flagBox stored.
    for (auto it = m_flagBoxes.cbegin(); it != m_flagBoxes.cend(); ++it)
        it.key()->setChecked(m_model.*(it.value()));
    m_txtAVName->setText(m_model.txtAVName);
    m_txtAVCmd->setText(m_model.txtAVCmd);
    m_txtSearchURL->setText(m_model.txtSearchURL);
    m_txtOpenByOthersCmd->setText(m_model.txtOpenByOthersCmd);
    (m_model.obFSLScanPart ? m_obFSLScanPart : m_obFSLScanALL)->setChecked(true);
    for (int k = 0; k < 4; ++k)
        setRows(m_lstFileType[k], m_model.lstFileType[k]);
    // Each list is filled from its own model list. The two sides of a pair are not compared here.
    setRows(m_lstSBC, m_model.lstSBC);
    setRows(m_lstDBC, m_model.lstDBC);
    setRows(m_lstCHSInterpunction, m_model.lstCHSInterpunction);
    setRows(m_lstENGInterpunction, m_model.lstENGInterpunction);
    m_chkReConfigsSel->setChecked(m_model.chkReConfigsSel);
    for (int g = 0; g < 7; ++g)
        m_chkReConfigs[g]->setChecked(m_model.chkReConfigs[g]);
}

// Flags are left out because they reached the model when clicked. This copy runs only on close, so
// typed text reaches the model no earlier than that.
void OptionsWindow::readControls() {
    m_model.txtAVName = m_txtAVName->text();
    m_model.txtAVCmd = m_txtAVCmd->text();
    m_model.txtSearchURL = m_txtSearchURL->text();
    m_model.txtOpenByOthersCmd = m_txtOpenByOthersCmd->text();
    for (int k = 0; k < 4; ++k)
        m_model.lstFileType[k] = rowsOf(m_lstFileType[k]);
    m_model.lstSBC = rowsOf(m_lstSBC);
    m_model.lstDBC = rowsOf(m_lstDBC);
    m_model.lstCHSInterpunction = rowsOf(m_lstCHSInterpunction);
    m_model.lstENGInterpunction = rowsOf(m_lstENGInterpunction);
}

// ---- Showing and closing ----------------------------------------------------------------

void OptionsWindow::selectPage(OptionsPage page) {
    // Changing the row shows the page through the connection made in the constructor.
    m_lstOptions->setCurrentRow(static_cast<int>(page));
}

// Matches a category text without its indent, or a frame caption exactly. "文件扫描" and "文件扫描(!)"
// both give page 6, and "文本字符转换" with or without its leading spaces gives page 3. Any other text
// gives nullopt.
std::optional<OptionsPage> OptionsWindow::pageNamed(const QString& name) {
    const QString wanted = name.trimmed();
    for (int i = 0; i < 9; ++i) {
        if (QString::fromUtf8(kPages[i].entry).trimmed() == wanted ||
            QString::fromUtf8(kPages[i].frame) == wanted)
            return static_cast<OptionsPage>(i);
    }
    return std::nullopt;
}

// For an unknown name, returns false and leaves the page as it is.
bool OptionsWindow::selectPage(const QString& name) {
    const std::optional<OptionsPage> page = pageNamed(name);
    if (page)
        selectPage(*page);
    return page.has_value();
}

OptionsPage OptionsWindow::currentPage() const {
    return static_cast<OptionsPage>(m_lstOptions->currentRow());
}

void OptionsWindow::showModal() {
    // The dialog is kept on top only when the main window is in front, and exec blocks until the
    // dialog closes.
    core::setWindowOnTop(this, m_mainWindow.isWindowInFront());
    exec();
}

void OptionsWindow::showModalAt(OptionsPage page) {
    selectPage(page);
    showModal();
}

// Shared by reject and closeEvent, so Esc, 关闭 and a window close all pass here. If the pair lists
// differ in length, the warning is shown, false is returned, the dialog stays open and nothing
// further runs.
bool OptionsWindow::closeDialog() {
    readControls();
    if (!m_model.takeOverOnClose(m_session.config())) {
        m_prompts.message(QStringLiteral("参数设置"),
                          QStringLiteral("全角和半角字符,中文和英文标点的个数不相等!因为这些字符是对应的."),
                          MessageIcon::Warning);
        return false;
    }
    // Runs only after the check passes: the new-file types are written, then the main window
    // applies the preferences.
    saveNewFileTypes();
    m_mainWindow.applySettings(core::ApplySettingsMode::Preferences);
    // The file list takes over the hidden-files and drag settings with its refresh.
    m_mainWindow.applySettings(core::ApplySettingsMode::RefreshLists);
    // Calls QDialog::reject rather than this class's reject, which would run closeDialog again.
    QDialog::reject();
    return true;
}

void OptionsWindow::saveNewFileTypes() {
    // The file sits under the installation's config path.
    const QString path = m_session.installation().configPath(QStringLiteral("NewFileType.cfg"));
    QString error;
    // Replaced as one step: a failed write keeps the old file and every type in it.
    if (common::writeFileAtomically(
            path, core::serializeNewFileTypes(m_session.newFileTypes().types(), m_session.codePage()),
            &error))
        return;
    // Logged as a software event with the native path and the write error, then shown to the user.
    // The model keeps the types either way.
    m_session.log().write(QStringLiteral("失败 保存新建文件类型: ") + QDir::toNativeSeparators(path) +
                              QStringLiteral(" ") + error,
                          core::LogKind::Software);
    m_prompts.message(QStringLiteral("错误"),
                      QStringLiteral("新建文件类型没有保存到 ") + QDir::toNativeSeparators(path) +
                          QStringLiteral(",本次运行中仍然有效.\n") + error,
                      MessageIcon::Critical);
}

// Esc and 关闭 both reach here. A refused close simply leaves the dialog up.
void OptionsWindow::reject() {
    closeDialog();
}

void OptionsWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open when closeDialog refuses.
    if (!closeDialog())
        event->ignore();
}

// ---- Character pairs --------------------------------------------------------------------

namespace {

// One character exactly, counted as the user sees characters (a surrogate pair is one).
bool isOneCharacter(const QString& text) {
    // Counts code points: "中", or a character stored as a surrogate pair, gives 1. The "" from a
    // cancelled prompt gives 0 and "ab" gives 2, so both are refused.
    return text.toUcs4().size() == 1;
}

} // namespace

// Both characters are asked for first, and rows are added only when both pass, so the two lists
// grow together.
void OptionsWindow::addPair(QListWidget* left, QListWidget* right, const QString& leftPrompt,
                            const QString& rightPrompt) {
    const QString title = QStringLiteral("添加项");
    const QString first = m_prompts.input(title, leftPrompt).value_or(QString());
    if (!isOneCharacter(first)) {
        m_prompts.message(title, QStringLiteral("只能输入一个字符!"), MessageIcon::Warning);
        return;
    }
    const QString second = m_prompts.input(title, rightPrompt).value_or(QString());
    if (!isOneCharacter(second)) {
        m_prompts.message(title, QStringLiteral("只能输入一个字符!"), MessageIcon::Warning);
        return;
    }
    left->addItem(first);
    right->addItem(second);
}

void OptionsWindow::editPair(QListWidget* left, QListWidget* right, const QString& leftPrompt,
                             const QString& rightPrompt) {
    // The row comes from the left list, which the row links keep in step with the right. The
    // bounds check covers a row that is missing on either side.
    const int row = left->currentRow();
    if (row < 0 || row >= left->count() || row >= right->count())
        return;
    const QString title = QStringLiteral("编辑项");
    const QString first = m_prompts.input(title, leftPrompt, left->item(row)->text()).value_or(QString());
    if (!isOneCharacter(first)) {
        m_prompts.message(title, QStringLiteral("只能输入一个字符!"), MessageIcon::Warning);
        return;
    }
    const QString second = m_prompts.input(title, rightPrompt, right->item(row)->text()).value_or(QString());
    if (!isOneCharacter(second)) {
        m_prompts.message(title, QStringLiteral("只能输入一个字符!"), MessageIcon::Warning);
        return;
    }
    // Nothing changes until both answers pass, so a refused second answer leaves the first item
    // unchanged as well.
    left->item(row)->setText(first);
    right->item(row)->setText(second);
}

// After confirmation, removes the same row from both lists. The right row is removed only if it
// exists.
void OptionsWindow::deletePair(QListWidget* left, QListWidget* right) {
    const int row = left->currentRow();
    if (row < 0)
        return;
    if (m_prompts.message(QStringLiteral("删除项"), QStringLiteral("确定要删除选中的项吗?"),
                          MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    delete left->takeItem(row);
    if (row < right->count())
        delete right->takeItem(row);
}

// ---- New-file types ---------------------------------------------------------------------

void OptionsWindow::addNewFileType() {
    const QString title = QStringLiteral("新建类型");
    // The answer is trimmed, and the prompt offers its example name as the starting text.
    const QString name = m_prompts
                             .input(title, QStringLiteral("请输入类型名称:\n示例: Microsoft Word 2003"),
                                    QStringLiteral("Microsoft Word 2003"))
                             .value_or(QString())
                             .trimmed();
    if (name.isEmpty())
        return;
    core::NewFileTypeModel& types = m_session.newFileTypes();
    // Names are compared exactly after trimming, so a name that differs only in letter case counts
    // as a new type.
    for (const core::NewFileType& type : types.types()) {
        if (type.name == name) {
            m_prompts.message(title, QStringLiteral("此类型已经存在!"), MessageIcon::Warning);
            return;
        }
    }
    common::FileDialogRequest request;
    request.title = QStringLiteral("请选择模板文件");
    request.filter = QStringLiteral("所有文件(*.*)|*");
    // Cancelling the template choice drops the whole addition, name included.
    const QString chosen = m_prompts.openFileName(request);
    if (chosen.isEmpty())
        return;
    // Stored with the platform's separators. NewFileType.cfg is written on close by
    // saveNewFileTypes.
    types.append({name, QDir::toNativeSeparators(chosen)});
}

void OptionsWindow::deleteNewFileType() {
    // The rows come back sorted, so rows.first() is the topmost selected type, and that is the one
    // removed after confirmation.
    const QList<int> rows = selectedRowsOf(m_lstvNewFileType);
    if (rows.isEmpty())
        return;
    if (m_prompts.message(QStringLiteral("删除类型"), QStringLiteral("确定要删除选定的类型吗?"),
                          MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    m_session.newFileTypes().removeAt(rows.first());
}

// ---- Scan keywords ----------------------------------------------------------------------

void OptionsWindow::addKeyword() {
    // The answer is trimmed, and an empty or cancelled answer adds nothing.
    const QString typed =
        m_prompts.input(QStringLiteral("增加扫描文件"), QStringLiteral("请输入文件名(不包括路径):"))
            .value_or(QString())
            .trimmed();
    if (typed.isEmpty())
        return;
    QStringListModel& list = m_session.fileScanList();
    // Appended after the last row: a blank row is inserted first and then given the text.
    const int row = list.rowCount();
    list.insertRows(row, 1);
    list.setData(list.index(row), typed);
}

void OptionsWindow::deleteKeywords() {
    const QList<int> rows = selectedRowsOf(m_lstFileScanList);
    if (rows.isEmpty())
        return;
    if (m_prompts.message(QStringLiteral("删除扫描文件"), QStringLiteral("确实要删除选中的项吗?"),
                          MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    // The kept rows in one new list: removing rows one at a time moves all those below each.
    QStringListModel& list = m_session.fileScanList();
    const QStringList before = list.stringList();
    // One flag per existing row. With five rows and rows {1,3} selected, kept holds rows 0, 2 and
    // 4.
    std::vector<char> removed(size_t(before.size()), 0);
    for (const int row : rows)
        removed[size_t(row)] = 1;
    QStringList kept;
    kept.reserve(before.size() - rows.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (!removed[size_t(i)])
            kept.append(before.at(i));
    }
    // One setStringList replaces the whole list, so the model resets once.
    list.setStringList(kept);
}

void OptionsWindow::editKeywords() {
    QStringListModel& list = m_session.fileScanList();
    // Prompts once per selected row, top to bottom. An empty or cancelled answer ends the round
    // and leaves the remaining rows unchanged.
    for (const int row : selectedRowsOf(m_lstFileScanList)) {
        const QString typed =
            m_prompts
                .input(QStringLiteral("修改扫描文件名称"), QStringLiteral("请输入文件名(不包括路径):"),
                       list.index(row).data().toString())
                .value_or(QString())
                .trimmed();
        if (typed.isEmpty())
            return;
        list.setData(list.index(row), typed);
    }
}

void OptionsWindow::importKeywords() {
    common::FileDialogRequest request;
    request.title = QStringLiteral("导入列表");
    request.filter = kListFilter;
    const QString path = m_prompts.openFileName(request);
    if (path.isEmpty())
        return;
    const QString title = QStringLiteral("导入扫描列表");
    // Read in the session's code page. On failure the user sees the error, it is logged as a file
    // operation, and the list stays unchanged.
    const KeywordFileResult read = importKeywordFile(path, m_session.codePage());
    if (!read.ok) {
        const QString text = QStringLiteral("导入失败!无法读取 ") + QDir::toNativeSeparators(path);
        m_prompts.message(QStringLiteral("错误"), text + QLatin1Char('\n') + read.error,
                          MessageIcon::Critical);
        m_session.log().write(QStringLiteral("失败 ") + text + QStringLiteral(": ") + read.error,
                              core::LogKind::FileOperation);
        return;
    }
    QStringListModel& list = m_session.fileScanList();
    // One reset for the whole file: a row-by-row insert would notify the view per line.
    QStringList rows = list.stringList();
    // Imported keywords go after the existing ones, and duplicates are kept.
    rows.append(read.rows);
    list.setStringList(rows);
    // The count is the number of rows read from the file, not the list's new size.
    const QString text = QStringLiteral("导入成功!共计导入了 %1 个关键字.").arg(read.rows.size());
    m_prompts.message(title, text, MessageIcon::Information);
    m_session.log().write(text, core::LogKind::FileOperation);
}

void OptionsWindow::exportKeywords() {
    common::FileDialogRequest request;
    request.title = QStringLiteral("导出列表");
    request.filter = kListFilter;
    const QString path = m_prompts.saveFileName(request);
    if (path.isEmpty())
        return;
    // The whole model list is written, in order, in the session's code page.
    const QStringList rows = m_session.fileScanList().stringList();
    QString error;
    if (!exportKeywordFile(path, rows, m_session.codePage(), &error)) {
        const QString text = QStringLiteral("导出失败!无法写入 ") + QDir::toNativeSeparators(path);
        m_prompts.message(QStringLiteral("错误"), text + QLatin1Char('\n') + error, MessageIcon::Critical);
        m_session.log().write(QStringLiteral("失败 ") + text + QStringLiteral(": ") + error,
                              core::LogKind::FileOperation);
        return;
    }
    const QString text = QStringLiteral("导出成功!共计导出了 %1 个关键字.").arg(rows.size());
    m_prompts.message(QStringLiteral("导出扫描列表"), text, MessageIcon::Information);
    m_session.log().write(text, core::LogKind::FileOperation);
}

// ---- Restore ----------------------------------------------------------------------------

void OptionsWindow::setRestoreGroupsTicked(bool all) {
    // The model is set through selectAllRestoreGroups, then the boxes are ticked to match. Each
    // group box's toggled handler writes its model entry again.
    m_model.selectAllRestoreGroups(all);
    m_chkReConfigsSel->setChecked(all);
    for (QCheckBox* box : m_chkReConfigs)
        box->setChecked(all);
}

// Goes through the box, so its toggled handler keeps the model in step.
void OptionsWindow::setRestoreGroupTicked(int group, bool ticked) {
    m_chkReConfigs[group]->setChecked(ticked);
}

bool OptionsWindow::restoreDefaults(bool ask, bool announce) {
    // The ticks are read from the boxes, not the model, in group order 0 to 6 as captioned on the
    // restore page.
    std::array<bool, 7> groups{};
    for (int g = 0; g < 7; ++g)
        groups[g] = m_chkReConfigs[g]->isChecked();
    RestoreDefaults restore(m_session, m_prompts);
    restore.announce = announce;
    restore.applySettings = [this] { m_mainWindow.applySettings(core::ApplySettingsMode::Preferences); };
    // A negative value hides the bar. Any other value is set and makes the bar visible.
    restore.progress = [this](int value) {
        if (value < 0) {
            m_pbReConfigs->hide();
            return;
        }
        m_pbReConfigs->setValue(value);
        m_pbReConfigs->show();
    };
    // The run's result is returned as it comes.
    return restore.run(groups, ask);
}

void OptionsWindow::clearSoftwareLogs() {
    // Every group but the logs is unticked, then the restore runs with confirmation. The boxes
    // stay ticked this way afterwards.
    m_chkReConfigsSel->setChecked(false);
    m_model.chkReConfigsSel = false;
    for (int g = 0; g < 7; ++g)
        m_chkReConfigs[g]->setChecked(g == GroupLogs);
    restoreDefaults(true);
}

// ---- Events -----------------------------------------------------------------------------

bool OptionsWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only labels registered by helpLabel open a tip, and the release is consumed so nothing else
    // handles it.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && m_helpTips.contains(label)) {
            // The tip window follows the main window's on-top state.
            GoToTip(m_helpTips.value(label), m_session, m_shell, this, m_mainWindow.isWindowInFront());
            return true;
        }
    }
    // Insert and Delete on the keyword list act like the add and delete buttons, and the key press
    // is consumed.
    if (watched == m_lstFileScanList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            addKeyword();
            return true;
        }
        if (key == Qt::Key_Delete) {
            deleteKeywords();
            return true;
        }
    }
    // Every other event goes to the base filter.
    return QDialog::eventFilter(watched, event);
}

// Returns false when the main window has no options dialog as a direct child. Otherwise it blocks
// until the dialog closes.
bool showPreferencesAt(const QWidget* mainWindow, OptionsPage page) {
    OptionsWindow* options = OptionsWindow::of(mainWindow);
    if (!options)
        return false;
    options->showModalAt(page);
    return true;
}

// An unknown name gives false without touching the dialog.
bool showPreferencesAt(const QWidget* mainWindow, const QString& pageName) {
    const std::optional<OptionsPage> page = OptionsWindow::pageNamed(pageName);
    return page && showPreferencesAt(mainWindow, *page);
}

} // namespace pw::prefs
