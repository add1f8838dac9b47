/*
 * The main browser window: a toolbar, the address row, the folder and file lists, the side tabs, a
 * tool row and a status line, all driven by a FolderBrowser and the app session. Every command is
 * a QAction from MainMenus that on() enables and gives a handler. Toolbar buttons, folder buttons,
 * popups and keys all trigger those same actions. Keys are mapped by commandForKey in eventFilter
 * and keyPressEvent and run through runCommand. FolderBrowser signals drive showFolder, the
 * history menu and list following. A counter of running handlers holds disk following while any
 * command runs. The constructor must build the menus first, then the toolbar and layout, then the
 * wiring, because each step looks up what the previous one made.
 */
#include "mainwindow.h"

#include "browser/filtercategories.h"
#include "browser/keycommands.h"
#include "browser/systemtools.h"
#include "browser/volumeactions.h"
#include "common/filenames.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/ui/colourcontrast.h"
#include "common/ui/namedcombobox.h"
#include "common/ui/pathlineedit.h"
#include "common/ui/screenfit.h"
#include "core/appsession.h"
#include "core/platform/filesystem.h"
#include "core/platform/pathroutines.h"
#include "core/platform/programfiles.h"
#include "core/productinfo.h"
#include "core/ui/infobox.h"
#include "core/ui/jobrunner.h"
#include "filelistview.h"
#include "filepatternwindow.h"
#include "mainmenus.h"
#include "prefs/ui/favouriteswindow.h"
#include "toolbaricons.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace pw::browser {

using core::twipsToPixels;

namespace {

// A blank, named tab page; panelPage finds it later by that object name.
QWidget* page(const QString& objectName, QWidget* parent = nullptr) {
    auto* frame = new QWidget(parent);
    frame->setObjectName(objectName);
    return frame;
}

// A window squeezed by a small screen scrolls a page rather than crushing its boxes.
QScrollArea* scrolling(QWidget* page) {
    // The scroll area resizes the page to its own width and height when there is room, and scrolls
    // only when there is not.
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // Tab goes to the controls on the page, not to the page's frame.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(page);
    return area;
}

// The width at which an editable box shows its whole grey hint.
int widthShowingHint(QComboBox* box) {
    // Asks the style how much of a 1000-pixel editable box is edit field, and adds that frame and
    // arrow overhead to the hint's text width plus 12 pixels. For example, a 100-pixel hint with a
    // 970-pixel field gives 100 + 12 + 30 = 142.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    option.rect = QRect(0, 0, 1000, box->sizeHint().height());
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    const int hint = box->fontMetrics().horizontalAdvance(box->lineEdit()->placeholderText());
    return hint + 12 + option.rect.width() - field.width();
}

// A square tool button 300 twips plus 2 pixels on a side, grown to its own size hint when the text
// or style needs more.
QToolButton* folderButton(const QString& objectName, const QString& text, const QString& tip,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(
        QSize(twipsToPixels(300) + 2, twipsToPixels(300) + 2).expandedTo(button->sizeHint()));
    return button;
}

// The address history as the box lists it: each path in its shown form.
class ShownPathsModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Only display and edit text change; the model underneath keeps the raw paths, and since the
    // proxy keeps the rows as they are, a row number picked in the box also indexes the raw list.
    QVariant data(const QModelIndex& index, int role) const override {
        QVariant value = QIdentityProxyModel::data(index, role);
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return common::shownText(value.toString());
        return value;
    }
};

} // namespace

// The window's designed client size in twips, turned into pixels for the current screen.
QSize MainWindow::designedSize() {
    return {twipsToPixels(14000), twipsToPixels(8700)};
}

// Explicit flags give a normal top-level window with a title, a system menu and minimise, maximise
// and close buttons.
MainWindow::MainWindow(core::AppSession& session, common::UserPrompts& prompts, common::Shell& shell,
                       QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                              Qt::WindowCloseButtonHint),
      m_session(session), m_prompts(prompts), m_shell(shell), m_browser(session.log()) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pathwick"));
    // Replaceable callable; by default it opens the pattern window, which also follows the
    // window-in-front setting.
    askFilePattern = [this](const QString& mask) {
        return FilePatternWindow::ask(this, mask, isWindowInFront());
    };
    // The window owns this progress box; m_progressBox is a plain pointer to it that the rest of
    // the code uses.
    m_ownProgressBox = std::make_unique<core::QtProgressBox>(this, [this] { return isWindowInFront(); });
    m_progressBox = m_ownProgressBox.get();
    m_fileSystem = &platform::systemFileSystem();

    // Menus must exist before the toolbar, since each toolbar button looks up its menu action by
    // name and copies its enabled state.
    m_menus = std::make_unique<MainMenus>(menuBar(), this);
    // Before the first box is made: Qt keeps the interface a control first got.
    common::installNamedComboBoxes();
    // The toolbar and layout create the widgets that wireCommands and wireDrives connect, so they
    // must run first.
    buildToolbar();
    buildLayout();
    wireCommands();
    wireDrives();

    m_tmrFNameTitle.setObjectName(QStringLiteral("tmrFNameTitle"));
    // While the window is minimised, changeEvent starts this timer and each 200 ms tick advances
    // the title marquee.
    m_tmrFNameTitle.setInterval(200);
    connect(&m_tmrFNameTitle, &QTimer::timeout, this, &MainWindow::marqueeTick);

    // Each folder change updates the address, the drive list, the prompt and the folder highlight
    // in showFolder.
    connect(&m_browser, &FolderBrowser::folderShown, this, &MainWindow::showFolder);
    connect(&m_browser, &FolderBrowser::historyChanged, this, &MainWindow::syncFolderHistoryMenu);
    // The file view follows the browser's current row whenever the browser moves it.
    connect(&m_browser, &FolderBrowser::currentChanged, m_fileFile, &FileListView::followCurrentRow);
    followDiskChanges();

    // The designed size, never smaller than the Chinese texts need; on a screen without room
    // for it the window gives way, and the lists take what room there is.
    common::fitWindowsToScreen();
    // expandedTo keeps the window at least as large as the layout's minimum, so the designed size
    // never crushes the controls.
    resize(designedSize().expandedTo(minimumSizeHint()));
    // The list the keys work on takes the focus when the window first shows.
    m_fileFile->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar() {
    QToolBar* toolbar = addToolBar(QStringLiteral("工具栏"));
    toolbar->setObjectName(QStringLiteral("tbToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(20, 20));
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Rows with a null key become toolbar separators; the others name their icon, tip and the menu
    // command they stand for.
    const struct {
        const char* key;
        const char* tip;
        const char* command;
    } buttons[] = {
        {nullptr, nullptr, nullptr},
        {"Back", "后退", "mnuNavigationBack"},
        {"Up", "向上一级", "mnuNavigationFolderUp"},
        {nullptr, nullptr, nullptr},
        {"Open", "打开", "mnuFileOpen"},
        {"Attr", "属性", "mnuFileAttribute"},
        {"ChkVirus", "检查病毒", "mnuFileChkVirus"},
        {"Refresh", "刷新", "mnuFileRefresh"},
        {nullptr, nullptr, nullptr},
        {"Copy", "复制", "mnuFileCopy"},
        {"Remove", "移动", "mnuFileRemove"},
        {"Del", "删除", "mnuFileDel"},
        {"Delete", "安全删除", "mnuFileDelete"},
        {nullptr, nullptr, nullptr},
        {"ReFileNames", "批量重命名", "mnuToolsReFileNames"},
        {"NewFile", "新建文件", "mnuFileNew"},
        {"Find", "查找", "mnuFileFind"},
        {"Favourites", "书签夹", "mnuNavigationFavourites2"},
        {nullptr, nullptr, nullptr},
        {"Config", "设置", "mnuOptionsOptions"},
        {"Help", "帮助", "mnuHelpContents"},
    };
    for (const auto& button : buttons) {
        if (!button.key) {
            toolbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(button.key);
        // Asserts in debug builds if a command name is missing from the menu table.
        QAction* menuAction = m_menus->action(QString::fromLatin1(button.command));
        const QIcon icon = toolbarIcon(key);
        // The menu item shows the picture of its toolbar twin.
        menuAction->setIcon(icon);
        QAction* action = toolbar->addAction(icon, QString::fromUtf8(button.tip));
        action->setObjectName(key);
        action->setToolTip(QString::fromUtf8(button.tip));
        action->setStatusTip(QString::fromUtf8(button.tip));
        // The button mirrors its menu item: disabled until on() enables the item later in
        // wireCommands, then enabled through the enabledChanged signal.
        action->setEnabled(menuAction->isEnabled());
        connect(menuAction, &QAction::enabledChanged, action, &QAction::setEnabled);
        // A click triggers the menu action, so the handler, the running-commands counter and any
        // later change to the command are shared by both.
        connect(action, &QAction::triggered, menuAction, &QAction::trigger);
    }
    // An expanding spacer pushes the find box to the toolbar's right end.
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    m_cbFileFind = new QComboBox(toolbar);
    m_cbFileFind->setObjectName(QStringLiteral("cbFileFind"));
    m_cbFileFind->setEditable(true);
    m_cbFileFind->lineEdit()->setPlaceholderText(QStringLiteral("键入并查找文件"));
    common::keepPlaceholderReadable(m_cbFileFind->lineEdit());
    m_cbFileFind->setAccessibleName(QStringLiteral("查找文件"));
    // Wide enough for its grey text in the font in use.
    m_cbFileFind->setFixedWidth(std::max(twipsToPixels(2055), widthShowingHint(m_cbFileFind)));
    // The find box comes with the find command.
    m_cbFileFind->setEnabled(false);
    toolbar->addWidget(m_cbFileFind);
    // The filter sees the toolbar's Resize events and calls fitToolbar from eventFilter.
    toolbar->installEventFilter(this);
}

// A narrow window (a large scale on a small screen) keeps the find box on the toolbar, not in
// its overflow: the box gives up its extra width, down to its whole grey hint, and then the
// buttons take smaller icons.
void MainWindow::fitToolbar() {
    // Laying the toolbar out again resizes it.
    static bool fitting = false;
    // Changing the icon size and relaying the toolbar resizes it again and re-enters through the
    // filter; the static flag makes that nested call return at once.
    if (fitting)
        return;
    fitting = true;
    auto* toolbar = findChild<QToolBar*>(QStringLiteral("tbToolbar"));
    // The designed width is the larger of 2055 twips and the hint width, the same width
    // buildToolbar gave the box.
    const int designed = std::max(twipsToPixels(2055), widthShowingHint(m_cbFileFind));
    const int least = widthShowingHint(m_cbFileFind);
    // The toolbar's layout hides what does not fit; laid out again at once to see.
    const auto shown = [&](int icon, int width) {
        toolbar->setIconSize(QSize(icon, icon));
        m_cbFileFind->setFixedWidth(width);
        toolbar->layout()->invalidate();
        toolbar->layout()->setGeometry(toolbar->rect());
        return m_cbFileFind->isVisibleTo(toolbar);
    };
    // Tries 20-pixel icons and then 16-pixel ones, shrinking the box in 8-pixel steps and clamping
    // the last step to the least width. With designed 200 and least 150, the widths are 200, 192,
    // …, 152, then 144 clamped to 150. If nothing fits, the toolbar is left with 16-pixel icons
    // and the least width.
    [&] {
        for (int icon : {20, 16})
            for (int width = designed; width > least - 8; width -= 8)
                if (shown(icon, std::max(width, least)))
                    return;
    }();
    fitting = false;
}

void MainWindow::buildLayout() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    // Side margins of 120 twips, 4 pixels at the top, none at the bottom, where the tool row sits.
    outer->setContentsMargins(twipsToPixels(120), 4, twipsToPixels(120), 0);
    outer->setSpacing(4);
    auto* panes = new QHBoxLayout;
    panes->setSpacing(twipsToPixels(105));
    // Stretch 1 gives the panes all the spare height; the tool row below keeps its natural height.
    outer->addLayout(panes, 1);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    panes->addLayout(left, 1);
    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(2);
    left->addLayout(addressRow);

    m_fileDrive = new QComboBox(central);
    m_fileDrive->setObjectName(QStringLiteral("FileDrive"));
    m_fileDrive->setAccessibleName(QStringLiteral("驱动器"));
    // Its designed width, giving way only when the window is too narrow for it.
    m_fileDrive->setMaximumWidth(twipsToPixels(1695));
    // The drive box keeps between 900 and 1695 twips and sizes its contents from its minimum
    // length, not from its longest entry.
    m_fileDrive->setMinimumWidth(twipsToPixels(900));
    m_fileDrive->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    addressRow->addWidget(m_fileDrive);

    m_cbDir = new QComboBox(central);
    m_cbDir->setObjectName(QStringLiteral("cbDir"));
    m_cbDir->setAccessibleName(QStringLiteral("地址"));
    // A long path shows its root and its folder, not only its end.
    m_cbDir->setLineEdit(new common::PathLineEdit(m_cbDir));
    // The box never adds typed text to the history itself; addressEntered appends the resolved
    // target.
    m_cbDir->setInsertPolicy(QComboBox::NoInsert);
    auto* shownPaths = new ShownPathsModel(m_cbDir);
    shownPaths->setSourceModel(&m_session.folderList());
    // The box lists the session's folder history through the proxy, so the shared list and the box
    // stay in step.
    m_cbDir->setModel(shownPaths);
    // A history emptied or reloaded (restore defaults, clear history) makes the box show its
    // first entry or nothing; it keeps showing the open folder.
    const auto showOpenFolder = [this] { showAddress(m_browser.openFolder()); };
    // Both a reset and a row removal can change the text the box shows; showOpenFolder puts the
    // open folder back and clears the edited flag.
    connect(&m_session.folderList(), &QAbstractItemModel::modelReset, this, showOpenFolder);
    connect(&m_session.folderList(), &QAbstractItemModel::rowsRemoved, this, showOpenFolder);
    m_cbDir->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A minimum contents length of 4 lets the address box shrink far on a narrow window while the
    // row still lays out.
    m_cbDir->setMinimumContentsLength(4);
    // Completion offers the history's entries in a list; it never fills in text the user did
    // not type, so Enter opens exactly what the box shows.
    m_cbDir->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // The line edit hands its focus to the box, so keys arrive at the box; a key sent to the
    // line edit itself (input methods, tests) arrives there.
    m_cbDir->installEventFilter(this);
    m_cbDir->lineEdit()->installEventFilter(this);
    addressRow->addWidget(m_cbDir, 1);

    // The order matters: index 0 is up, 1 root, 2 go-to list, 3 history; wireNavigation and the
    // popups use these indices.
    m_folderButtons = {
        folderButton(QStringLiteral("cmdUpFolder"), QStringLiteral(".."), QStringLiteral("转到上一级目录"),
                     central),
        folderButton(QStringLiteral("cmdRootDir"), QStringLiteral("/"), QStringLiteral("转到磁盘根目录"),
                     central),
        folderButton(QStringLiteral("cmdGoToDir"), QStringLiteral("*"), QStringLiteral("转到指定目录"),
                     central),
        folderButton(QStringLiteral("cmdDirHis"), QString(), QStringLiteral("后退"), central),
    };
    // The history button has no text; it shows the arrow icon instead.
    m_folderButtons[3]->setIcon(toolbarIcon(QStringLiteral("lt")));
    for (QToolButton* button : m_folderButtons)
        addressRow->addWidget(button);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(twipsToPixels(105));
    left->addLayout(lists, 1);
    m_fileDir = new FocusShowingListView(central);
    m_fileDir->setObjectName(QStringLiteral("FileDir"));
    m_fileDir->setAccessibleName(QStringLiteral("文件夹列表"));
    m_fileDir->setModel(&m_browser.folders());
    // Single selection plus the delegate's drawing: highlightedFolder depends on there being at
    // most one selected row.
    m_fileDir->setItemDelegate(new FolderRowDelegate(m_fileDir));
    m_fileDir->setUniformItemSizes(true);
    // Folder names cannot be edited in place; double-click navigates instead.
    m_fileDir->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fileDir->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fileDir->setMinimumWidth(twipsToPixels(1200));
    lists->addWidget(m_fileDir, 1);
    // A new listing leaves the view without a current row, and the view makes its first row,
    // the root, current as soon as it gets the focus again: the folder commands would then
    // act on a folder nobody highlighted. The open folder carries the highlight instead.
    connect(&m_browser.folders(), &QAbstractItemModel::modelReset, this, &MainWindow::highlightOpenFolder);
    // The file view takes the browser directly and is the view that gets the first focus in the
    // constructor.
    m_fileFile = new FileListView(m_browser, central);
    m_fileFile->setMinimumWidth(twipsToPixels(1200));
    lists->addWidget(m_fileFile, 1);

    m_tbsFileFun = new QTabWidget(central);
    m_tbsFileFun->setObjectName(QStringLiteral("tbsFileFun"));
    // The side panel keeps a fixed width of 5340 twips; the two lists share the rest of the width.
    m_tbsFileFun->setFixedWidth(twipsToPixels(5340));
    QWidget* information = page(QStringLiteral("FileFun0"));
    QWidget* attributes = page(QStringLiteral("FileFun1"));
    QWidget* preview = page(QStringLiteral("FileFun2"));
    // Tab indices 0, 1 and 2 are the ones the mnuFileSide0 to mnuFileSide2 commands select.
    m_tbsFileFun->addTab(scrolling(information), QStringLiteral("信息"));
    m_tbsFileFun->addTab(scrolling(attributes), QStringLiteral("属性"));
    m_tbsFileFun->addTab(scrolling(preview), QStringLiteral("预览"));
    // The inner tab widgets sit inside the outer pages, and panelPage can reach their frames by
    // name.
    m_tbsFileInfo = new QTabWidget(information);
    m_tbsFileInfo->setObjectName(QStringLiteral("tbsFileInfo"));
    m_tbsFileInfo->addTab(page(QStringLiteral("fraFileInfo0")), QStringLiteral("常规"));
    m_tbsFileInfo->addTab(page(QStringLiteral("fraFileInfo1")), QStringLiteral("ID3"));
    m_tbsFileInfo->addTab(page(QStringLiteral("fraFileInfo2")), QStringLiteral("其它"));
    (new QVBoxLayout(information))->addWidget(m_tbsFileInfo);
    m_tbsFileAttr = new QTabWidget(attributes);
    m_tbsFileAttr->setObjectName(QStringLiteral("tbsFileAttr"));
    m_tbsFileAttr->addTab(page(QStringLiteral("fraFileAttr0")), QStringLiteral("常规"));
    m_tbsFileAttr->addTab(page(QStringLiteral("fraFileAttr1")), QStringLiteral("ID3"));
    (new QVBoxLayout(attributes))->addWidget(m_tbsFileAttr);
    panes->addWidget(m_tbsFileFun);

    // The tool row is built parented to the central widget and found again by its object name to
    // place it under the panes.
    buildToolStatusBar();
    outer->addWidget(findChild<QWidget*>(QStringLiteral("frasbTools")));

    QStatusBar* status = statusBar();
    status->setObjectName(QStringLiteral("sbStatusBar"));
    status->setSizeGripEnabled(false);
    status->setMinimumHeight(twipsToPixels(300));
    // The label, not the bar itself, carries the status text that setStatusText and statusText
    // read and write.
    m_statusLabel = new QLabel(status);
    m_statusLabel->setObjectName(QStringLiteral("sbStatusBarText"));
    m_statusLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    status->addWidget(m_statusLabel, 1);
    // Both the bar and its label are filtered, so a right-click or double-click anywhere on the
    // status line reaches eventFilter.
    status->installEventFilter(this);
    m_statusLabel->installEventFilter(this);

    // The key table listens to the lists, the tab strips and the folder buttons; the
    // boxes that take typing keep their keys.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_fileDrive, m_fileDir, m_fileFile,
                                                           m_tbsFileFun->tabBar(), m_tbsFileInfo->tabBar()})
        widget->installEventFilter(this);
    for (QToolButton* button : m_folderButtons)
        button->installEventFilter(this);

    // Moving the selection to the trash means nothing to a box's text, so its key works
    // wherever the focus is in the window.
    const KeyChord trash = keyOfCommand(QStringLiteral("mnuFileTrash"));
    // Window context lets this one key run the command even while a text box has the focus, unlike
    // the menu shortcuts.
    auto* trashKey = new QShortcut(QKeyCombination(trash.modifiers, Qt::Key(trash.key)), this);
    trashKey->setObjectName(QStringLiteral("trashKey"));
    trashKey->setContext(Qt::WindowShortcut);
    connect(trashKey, &QShortcut::activated, this, [this] { runCommand(QStringLiteral("mnuFileTrash")); });
}

void MainWindow::buildToolStatusBar() {
    // Parented to the central widget, so buildLayout must have set the central widget before
    // calling this.
    auto* frame = new QFrame(centralWidget());
    frame->setObjectName(QStringLiteral("frasbTools"));
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* sbTools = new QWidget(frame);
    sbTools->setObjectName(QStringLiteral("sbTools"));
    frameLayout->addWidget(sbTools);
    auto* row = new QHBoxLayout(sbTools);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(4);

    auto* patternPanel = new QLabel(QStringLiteral("文件过滤:"), sbTools);
    patternPanel->setObjectName(QStringLiteral("FilePattern"));
    patternPanel->setToolTip(QStringLiteral("文件过滤,支持\"*\",\"?\"通配符,多个用\";\"分割."));
    patternPanel->setCursor(Qt::PointingHandCursor);
    // A click on the label runs the pattern command through eventFilter.
    patternPanel->installEventFilter(this);
    patternPanel->setBuddy(m_comboPattern);
    row->addWidget(patternPanel);

    m_comboPattern = new QComboBox(sbTools);
    m_comboPattern->setObjectName(QStringLiteral("comboPattern"));
    m_comboPattern->setAccessibleName(QStringLiteral("文件过滤"));
    m_comboPattern->setEditable(true);
    m_comboPattern->setInsertPolicy(QComboBox::NoInsert);
    m_comboPattern->setToolTip(patternPanel->toolTip());
    // One entry per filter category name; picking one makes pickFilterCategory replace the name
    // with its mask.
    for (const FilterCategory& category : filterCategories())
        m_comboPattern->addItem(category.name);
    // The starting mask matches every file.
    m_comboPattern->setEditText(QStringLiteral("*.*"));
    m_comboPattern->setFixedWidth(twipsToPixels(1935));
    row->addWidget(m_comboPattern);

    m_promptPanel = new QLabel(sbTools);
    m_promptPanel->setObjectName(QStringLiteral("DOSShell"));
    m_promptPanel->setToolTip(QStringLiteral("在此输入DOS命令,将运行这个命令."));
    m_promptPanel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_promptPanel->setMinimumWidth(twipsToPixels(1000));
    // The Ignored width policy lets the prompt label shrink below its text, with the right
    // alignment keeping the end of the path in view.
    m_promptPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_promptPanel, 1);

    m_cbCommand = new QComboBox(sbTools);
    m_cbCommand->setObjectName(QStringLiteral("cbCommand"));
    m_cbCommand->setAccessibleName(QStringLiteral("命令行"));
    m_cbCommand->setEditable(true);
    m_cbCommand->lineEdit()->setPlaceholderText(QStringLiteral("在此运行命令行"));
    common::keepPlaceholderReadable(m_cbCommand->lineEdit());
    m_cbCommand->setMaximumWidth(twipsToPixels(5800));
    // The minimum width fits the whole hint; the maximum is 5800 twips.
    m_cbCommand->setMinimumWidth(widthShowingHint(m_cbCommand));
    // The command box comes with the command line feature.
    m_cbCommand->setEnabled(false);
    row->addWidget(m_cbCommand);
}

// A key-only command's handler is stored apart and its menu item stays disabled; runCommand finds
// the handler when the key arrives. Every other command goes through on().
void MainWindow::bindCommand(const QString& name, std::function<void()> handler) {
    if (m_menus->isKeyOnly(name)) {
        m_keyOnlyCommands.insert(name, std::move(handler));
        return;
    }
    on(name, std::move(handler));
}

QWidget* MainWindow::panelPage(const QString& objectName) const {
    // Searches all descendants of the side tabs, including the nested tab frames.
    return m_tbsFileFun->findChild<QWidget*>(objectName);
}

void MainWindow::on(const QString& name, std::function<void()> handler) {
    QAction* action = m_menus->actions().value(name);
    // A name missing from the menu table only logs a warning; nothing is bound.
    if (!action) {
        qWarning("no menu item named %s", qPrintable(name));
        return;
    }
    action->setEnabled(true);
    // Binding the same name twice adds a second connection, so both handlers would run on one
    // trigger.
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
        // The counter holds disk following while the handler runs; the scope guard decrements it
        // even if the handler leaves by an exception.
        ++m_commandsRunning;
        const auto done = qScopeGuard([this] { --m_commandsRunning; });
        handler();
    });
}

QStringList MainWindow::selectedNames() const {
    // Names in the file model's selected row order.
    QStringList names;
    const FileListModel& files = m_browser.files();
    for (int row : files.selectedRows())
        names.append(files.name(row));
    return names;
}

core::JobQueue& MainWindow::jobs() {
    return core::windowJobs(this);
}

QAction* MainWindow::command(const QString& name) const {
    // Unlike MainMenus::action, an unknown name returns null without asserting, which runCommand
    // relies on.
    return m_menus->actions().value(name);
}

void MainWindow::wireCommands() {
    // Each side command switches to its tab; the index captured is the number in the command name.
    for (int tab = 0; tab < 3; ++tab)
        on(QStringLiteral("mnuFileSide%1").arg(tab), [this, tab] { m_tbsFileFun->setCurrentIndex(tab); });

    QAction* inFront = m_menus->action(QStringLiteral("mnuViewWindowInFront"));
    // Checkable and enabled by hand rather than through on(), since it acts on toggled with the
    // new state, not on triggered.
    inFront->setCheckable(true);
    inFront->setEnabled(true);
    connect(inFront, &QAction::toggled, this, [this](bool onTop) { core::setWindowOnTop(this, onTop); });

    on(QStringLiteral("mnuOptionsSaveAllConfigs"), [this] { m_session.saveSettings(); });
    on(QStringLiteral("mnuLogFile"), [this] { m_shell.openDocument(m_session.log().fileLogPath()); });
    on(QStringLiteral("mnuLogSystem"), [this] { m_shell.openDocument(m_session.log().softwareLogPath()); });
    // The order matches the suffixes 0, 1 and 2 of the clear-history commands.
    QStringListModel* histories[] = {&m_session.shellList(), &m_session.fileFindList(),
                                     &m_session.folderList()};
    for (int i = 0; i < 3; ++i) {
        QStringListModel* list = histories[i];
        // Emptying the list resets its model; for the folder list this fires modelReset, and the
        // address box then shows the open folder again.
        on(QStringLiteral("mnuOptionsClearHistory%1").arg(i), [list] {
            list->setStringList({});
            QApplication::beep();
        });
    }

    wireNavigation();
    wireSelection();
    wireLaunchers();

    QMenu* statusMenu = m_menus->menu(QStringLiteral("mnuSBarMenu"));
    // The default action is the one the status popup shows in bold.
    statusMenu->setDefaultAction(m_menus->action(QStringLiteral("mnuSaveFileInfo")));
    on(QStringLiteral("mnuCopyToClipBoard"), [this] { copyToClipboard(statusText()); });

    connect(m_fileFile, &FileListView::rowDoubleClicked, this, &MainWindow::openCurrentFile);
    connect(m_fileFile, &FileListView::contextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = m_menus->menu(QStringLiteral("mnuFile"));
        menu->setDefaultAction(m_menus->action(QStringLiteral("mnuFileOpen")));
        // Drag-out is switched off while the popup is open and restored afterwards only if it was
        // on before and the config still allows it.
        const bool dragOut = m_fileFile->dragOut();
        m_fileFile->setDragOut(false);
        menu->exec(at);
        // The same menu also hangs on the menu bar, so the popup's default marking is removed once
        // it closes.
        menu->setDefaultAction(nullptr);
        m_fileFile->setDragOut(dragOut && core::isOn(m_session.config().OLECopyFile));
    });
    connect(m_fileFile, &FileListView::dragArrived, this, [this] {
        // A drag entering the file list brings the window forward and gives the list the focus.
        raise();
        activateWindow();
        m_fileFile->setFocus();
    });
    m_fileDir->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_fileDir, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = m_menus->menu(QStringLiteral("mnuFolder"));
        menu->setDefaultAction(m_menus->action(QStringLiteral("mnuFolderExpand")));
        // The position arrives in viewport coordinates and is mapped to the screen for the popup.
        menu->exec(m_fileDir->viewport()->mapToGlobal(at));
        menu->setDefaultAction(nullptr);
    });
}

void MainWindow::wireNavigation() {
    on(QStringLiteral("mnuNavigationBack"),
       [this] { goOrReport([this](QString* error) { return m_browser.goBack(error); }); });
    // Up is shared by two menu names; each gets its own connection to the same behaviour.
    const auto up = [this] { goOrReport([this](QString* error) { return m_browser.goUp(error); }); };
    const auto root = [this] { goOrReport([this](QString* error) { return m_browser.goToRoot(error); }); };
    on(QStringLiteral("mnuNavigationFolderUp"), up);
    on(QStringLiteral("mnuFolderUp"), up);
    on(QStringLiteral("mnuNavigationRootDir"), root);
    on(QStringLiteral("mnuFolderExpand"), [this] {
        // The target is read when the command runs: the highlighted folder, or the open one if
        // nothing is highlighted.
        const QString target = highlightedFolder();
        goOrReport([this, target](QString* error) { return m_browser.goToFolder(target, error); });
    });
    on(QStringLiteral("mnuFileRefresh"), [this] {
        // Refresh reapplies the settings in list-refresh mode, which reloads the drives and the
        // open folder.
        applySettings(core::ApplySettingsMode::RefreshLists);
        setStatusText(QStringLiteral("文件刷新成功"));
    });
    on(QStringLiteral("mnuNavigationTo"), [this] { locateByName(); });
    on(QStringLiteral("mnuNavigationEditDir"), [this] {
        // Selecting all of the address text first lets typing replace it.
        m_cbDir->lineEdit()->selectAll();
        m_cbDir->setFocus();
    });

    QMenu* history = m_menus->menu(QStringLiteral("mnuFolderHis"));
    QMenu* goToDirs = m_menus->menu(QStringLiteral("mnuGoToDirs"));
    on(QStringLiteral("mnuNavigationFolderHistory"),
       [this, history] { showPopupAtButton(history, m_folderButtons[3]); });
    on(QStringLiteral("mnuNavigationGoToDir"),
       [this, goToDirs] { showPopupAtButton(goToDirs, m_folderButtons[2]); });
    // One handler per history slot; jumpToHistory takes the slot number.
    for (int item = 0; item < FolderHistory::kSize; ++item) {
        on(QStringLiteral("mnuFolderHistory%1").arg(item), [this, item] {
            goOrReport([this, item](QString* error) { return m_browser.jumpToHistory(item, error); });
        });
    }
    // Sets the history items' texts and visibility before the first folder change.
    syncFolderHistoryMenu();

    // The order matches the suffixes 0 to 3 of the system-folder items.
    const QString systemFolders[] = {
        m_fileSystem->specialFolder(platform::SpecialFolder::Windows),
        m_fileSystem->specialFolder(platform::SpecialFolder::System),
        // The 16-bit system folder of old Windows has its counterpart in the library folder.
        QStringLiteral("/usr/lib"),
        m_fileSystem->specialFolder(platform::SpecialFolder::Temporary),
    };
    for (int i = 0; i < 4; ++i) {
        const QString target = systemFolders[i];
        // The path is fixed when the command is bound; an empty one makes goToSpecialFolder do
        // nothing.
        on(QStringLiteral("mnuGoToDirSystem%1").arg(i), [this, target] { goToSpecialFolder(target); });
    }
    const platform::SpecialFolder special[] = {
        platform::SpecialFolder::MyDocuments, platform::SpecialFolder::Desktop,
        platform::SpecialFolder::StartMenu, platform::SpecialFolder::Programs,
        platform::SpecialFolder::ApplicationData};
    for (int i = 0; i < 5; ++i) {
        const platform::SpecialFolder which = special[i];
        on(QStringLiteral("mnuGoToDir%1").arg(i),
           [this, which] { goToSpecialFolder(m_fileSystem->specialFolder(which)); });
    }
    on(QStringLiteral("mnuGoToDir5"),
       [this] { goToSpecialFolder(m_session.installation().installFolder()); });

    for (const QString& prefix :
         {QStringLiteral("mnuNavigationFavourites"), QStringLiteral("mnuGoToDirsFavourites")}) {
        // Both prefixes share the handlers; items 1 and 2 both open the bookmarks window.
        on(prefix + QLatin1Char('0'), [this] { addBookmark(); });
        on(prefix + QLatin1Char('1'), [this] { showBookmarks(); });
        on(prefix + QLatin1Char('2'), [this] { showBookmarks(); });
    }

    // Each folder button triggers the same action as its menu item, so it shares that item's
    // handler.
    connect(m_folderButtons[0], &QToolButton::clicked, command(QStringLiteral("mnuFolderUp")),
            &QAction::trigger);
    connect(m_folderButtons[1], &QToolButton::clicked, command(QStringLiteral("mnuNavigationRootDir")),
            &QAction::trigger);
    connect(m_folderButtons[2], &QToolButton::clicked, command(QStringLiteral("mnuNavigationGoToDir")),
            &QAction::trigger);
    connect(m_folderButtons[3], &QToolButton::clicked, command(QStringLiteral("mnuNavigationFolderHistory")),
            &QAction::trigger);

    connect(m_fileDrive, &QComboBox::activated, this, &MainWindow::driveChosen);
    // Enter and a choice from the drop-down list are the box's only folder changes. The box
    // itself would also choose the entry matching its text when its editing ends (Enter, or the
    // focus leaving it for a scan window) and when a completion is picked: a second folder
    // change for one Enter, or one without Enter. A picked completion only fills the text.
    QLineEdit* edit = m_cbDir->lineEdit();
    // Removes QComboBox's own handling, so its internal row selection never changes the folder.
    disconnect(edit, &QLineEdit::returnPressed, m_cbDir, nullptr);
    disconnect(edit, &QLineEdit::editingFinished, m_cbDir, nullptr);
    disconnect(m_cbDir->completer(), qOverload<const QModelIndex&>(&QCompleter::activated), m_cbDir, nullptr);
    // Enter reaches the line edit directly, or through the completion list while it is open.
    connect(edit, &QLineEdit::returnPressed, this, &MainWindow::addressEntered);
    // Set only by the user's typing; showAddress clears it whenever the program writes the box.
    connect(edit, &QLineEdit::textEdited, this, [this] { m_addressEdited = true; });
    connect(m_cbDir, &QComboBox::activated, this, [this](int index) {
        // The row number indexes the raw history list, not the shown text, so a path with bytes
        // that do not display still opens.
        const QString target = m_session.folderList().index(index).data().toString();
        goOrReport([this, target](QString* error) { return m_browser.goToFolder(target, error); });
    });
    connect(m_fileDir, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit folderClicked(m_browser.folders().path(index.row())); });
    connect(m_fileDir, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        const QString target = m_browser.folders().path(index.row());
        goOrReport([this, target](QString* error) { return m_browser.goToFolder(target, error); });
    });
}

void MainWindow::wireSelection() {
    // Choosing a category fires editTextChanged first with the name, which is skipped, then
    // activated, whose pickFilterCategory sets the mask; that second edit reaches setPattern.
    connect(m_comboPattern, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // Choosing a category first shows its name in the box; its mask follows at once.
        for (const FilterCategory& category : filterCategories())
            if (text == category.name)
                return;
        m_browser.setPattern(text);
    });
    connect(m_comboPattern, &QComboBox::activated, this, &MainWindow::pickFilterCategory);

    // The pattern window's answer goes into the box, and the box's edit signal applies it.
    on(QStringLiteral("mnuSelectPattern"), [this] { askPatternAndFilter(); });
    on(QStringLiteral("mnuSelectAllItem"), [this] { selectionCommand(&FolderBrowser::selectAll); });
    on(QStringLiteral("mnuSelectNoItem"), [this] { selectionCommand(&FolderBrowser::selectNone); });
    on(QStringLiteral("mnuSelectNotItem"), [this] { selectionCommand(&FolderBrowser::invertSelection); });
    on(QStringLiteral("mnuSelectSameExtNameItem"),
       [this] { selectionCommand(&FolderBrowser::selectSameExtension); });
    on(QStringLiteral("mnuSelectSameExtNameNotItem"),
       [this] { selectionCommand(&FolderBrowser::deselectSameExtension); });
    // True adds to the selection every file matching the asked mask; false removes them.
    on(QStringLiteral("mnuSelectSelItem0"), [this] { selectTypes(true); });
    on(QStringLiteral("mnuSelectSelItem1"), [this] { selectTypes(false); });
    on(QStringLiteral("mnuSelectOnlyDispSelectedItem"), [this] { m_browser.showOnlySelected(); });
    // Shows every file by setting the match-all pattern in the browser.
    on(QStringLiteral("mnuSelectDispAllItem"), [this] { m_browser.setPattern(QStringLiteral("*.*")); });
    on(QStringLiteral("mnuSelectCopyFileDir"), [this] { copyToClipboard(m_browser.folderPathText()); });
    on(QStringLiteral("mnuSelectCopyFName"), [this] { copyToClipboard(m_browser.fileNamesText()); });
    on(QStringLiteral("mnuSelectCopyFileName"), [this] { copyToClipboard(m_browser.filePathsText()); });
    // This system keeps no 8.3 names: the short forms are the long ones, of files that
    // still exist.
    on(QStringLiteral("mnuSelectCopyFileDir83"), [this] { copyToClipboard(m_browser.folderPathText()); });
    // The true argument asks for the names of files that still exist, which stand in as the short
    // forms on this system.
    on(QStringLiteral("mnuSelectCopyFName83"), [this] { copyToClipboard(m_browser.fileNamesText(true)); });
    on(QStringLiteral("mnuSelectCopyFileName83"), [this] { copyToClipboard(m_browser.filePathsText(true)); });
}

void MainWindow::wireLaunchers() {
    // The first companion fails silently; the other two report a failed start in a message box.
    on(QStringLiteral("mnuToolsSlidora"),
       [this] { startCompanion(QStringLiteral("Tools/Slidora/Slidora"), false); });
    on(QStringLiteral("mnuToolsAscii"),
       [this] { startCompanion(QStringLiteral("Tools/Entitor/Entitor"), true); });
    on(QStringLiteral("mnuToolsTraymate"),
       [this] { startCompanion(QStringLiteral("Tools/Traymate/Traymate"), true); });
    for (int i = 0; i < systemTools().size(); ++i) {
        // Each tool's candidate list is copied into its handler; an empty answer from
        // installedProgram starts nothing.
        const QStringList candidates = systemTools().at(i).candidates;
        on(QStringLiteral("mnuWinTool%1").arg(i), [this, candidates] {
            const QString program = installedProgram(candidates);
            if (!program.isEmpty())
                m_shell.startProcess(program, {});
        });
    }

    // Paths relative to the installation folder, opened through the shell.
    const struct {
        const char* name;
        const char* path;
    } documents[] = {
        {"mnuHelpVarHistory", "History.txt"},
        {"mnuHelpShortKey", "ShortcutKey.txt"},
        {"mnuHelpLicense", "License.txt"},
        {"mnuPWReadme", "Readme.txt"},
        {"mnuEntitorReadme", "Tools/Entitor/Readme.txt"},
        {"mnuSlidoraReadme", "Tools/Slidora/Readme.txt"},
        {"mnuTraymateReadme", "Tools/Traymate/Readme.txt"},
    };
    for (const auto& document : documents) {
        const QString path = QString::fromLatin1(document.path);
        on(QString::fromLatin1(document.name), [this, path] { openInstalledDocument(path); });
    }
    on(QStringLiteral("mnuHelpContents"),
       [this] { m_shell.openDocument(QString::fromLatin1(core::kOnlineHelpAddress)); });
    on(QStringLiteral("mnuHelpGoToBlog"),
       [this] { m_shell.openDocument(QString::fromLatin1(core::kAuthorBlogAddress)); });
    // One mailto address serves both the mail and the error-report items.
    const QString mail = QStringLiteral("mailto:") + QString::fromLatin1(core::kAuthorMailAddress);
    on(QStringLiteral("mnuMailToMe"), [this, mail] { m_shell.openDocument(mail); });
    on(QStringLiteral("mnuHelpReportError"), [this, mail] {
        // The subject is percent-encoded so the non-ASCII text survives in the mailto URL.
        m_shell.openDocument(mail + QStringLiteral("?subject=") +
                             QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("软件错误"))));
    });
}

// ---- Folder changes -------------------------------------------------------------------

void MainWindow::showFolder(const QString& folder) {
    // Updates the drive box for the new folder before the address and the prompt.
    syncDriveList(folder);
    const QString shown = common::shownText(folder);
    // The prompt label shows the folder's shown form followed by '>'.
    m_promptPanel->setText(shown + QLatin1Char('>'));
    m_promptPanel->setToolTip(shown + QLatin1Char('>'));
    // Writes the address without the edited flag, so a later Enter without typing resolves to this
    // folder.
    showAddress(folder);
    highlightOpenFolder();
    m_fileFile->followCurrentRow();
    // Remembers the last folder per drive root, keyed by m_driveRoot as it stands after
    // syncDriveList.
    m_lastFolderOnDrive.insert(m_driveRoot, folder);
}

void MainWindow::syncFolderHistoryMenu() {
    const FolderHistory& history = m_browser.history();
    // Each slot gets its caption in shown form and is hidden when the history reports it unused.
    for (int item = 0; item < FolderHistory::kSize; ++item) {
        QAction* action = m_menus->action(QStringLiteral("mnuFolderHistory%1").arg(item));
        action->setText(common::shownText(history.caption(item)));
        action->setVisible(history.isVisible(item));
    }
}

void MainWindow::goOrReport(const std::function<bool(QString*)>& move) {
    QString error;
    // A failed move with an empty error message is silent; the status line shows only reported
    // errors.
    if (!move(&error) && !error.isEmpty())
        setStatusText(QStringLiteral("无法打开文件夹: %1").arg(error));
}

void MainWindow::goToSpecialFolder(const QString& path) {
    // An empty path is one the system does not know, and is ignored.
    if (path.isEmpty())
        return;
    m_browser.navigate([this, &path] {
        goOrReport([this, &path](QString* error) { return m_browser.goToFolder(path, error); });
        return true;
    });
}

bool MainWindow::goToFolder(const QString& path) {
    // Goes without reporting; the caller receives the result.
    return m_browser.goToFolder(path);
}

void MainWindow::showAddress(const QString& text, bool edited) {
    // An edited text stays exactly as typed; a program-written path is shown in its display form.
    m_cbDir->setEditText(edited ? text : common::shownText(text));
    m_addressEdited = edited;
}

// The box shows paths in their shown forms, which may not lead back to the folder. A text the
// user left as the program wrote it leads to the open folder; a text that names a folder is
// taken as typed; otherwise the shown form of the open folder or of a history entry leads
// there.
QString MainWindow::addressTarget(const QString& text) const {
    const QString open = m_browser.openFolder();
    // Unedited text that equals the open folder's shown form goes back to the raw path, even when
    // that form could not name it.
    if (!m_addressEdited && text == common::shownText(open))
        return open;
    // Typed text that resolves to an existing folder is used as it is.
    if (m_fileSystem->folderExists(m_browser.resolve(text)))
        return text;
    // Reached when the text names no folder: if it equals the shown form of an open folder whose
    // name holds raw bytes, it means that folder.
    if (common::holdsRawBytes(open) && text == common::shownText(open))
        return open;
    // Otherwise a history entry with raw bytes whose shown form matches is taken; with no match
    // the text goes on as typed and the move reports the error.
    for (const QString& entry : m_session.folderList().stringList())
        if (common::holdsRawBytes(entry) && text == common::shownText(entry))
            return entry;
    return text;
}

void MainWindow::addressEntered() {
    const QString typed = m_cbDir->currentText();
    const QString target = addressTarget(typed);
    goOrReport([this, &target](QString* error) { return m_browser.goToFolder(target, error); });
    QStringListModel& list = m_session.folderList();
    // The target is added to the end of the history only if it is not already there, even when the
    // move failed.
    if (!list.stringList().contains(target)) {
        const int row = list.rowCount();
        list.insertRows(row, 1);
        list.setData(list.index(row), target);
    }
    // After a move, the box shows the open folder; after a failure it keeps the typed text and its
    // edited flag so the user can correct it.
    if (m_browser.openFolder() == m_browser.resolve(target))
        showAddress(m_browser.openFolder());
    else
        showAddress(typed, m_addressEdited);
}

void MainWindow::followDiskChanges() {
    // Commands loop over the rows and let events run between them; the rows must keep still.
    m_browser.setFollowingHeld(
        [this] { return m_commandsRunning > 0 || QApplication::activeModalWidget() || jobs().isBusy(); });
    // The lists stay where the user scrolled them.
    connect(&m_browser, &FolderBrowser::diskFollowed, this, [this] {
        // Set by aboutToFollowDisk, which fires before diskFollowed.
        const QString highlighted = m_highlightBeforeFollow;
        m_fileFile->followCurrentRow();
        m_fileFile->verticalScrollBar()->setValue(m_fileScrollBeforeFollow);
        // A highlighted folder that vanished gives row -1, and the highlight falls back to the
        // open folder's row.
        const int row = m_browser.folders().rowOf(highlighted);
        const QModelIndex index = m_browser.folders().index(row >= 0 ? row : m_browser.folders().openRow());
        m_fileDir->setCurrentIndex(index);
    });
    connect(&m_browser, &FolderBrowser::aboutToFollowDisk, this, [this] {
        m_highlightBeforeFollow = highlightedFolder();
        m_fileScrollBeforeFollow = m_fileFile->verticalScrollBar()->value();
    });
}

void MainWindow::highlightOpenFolder() {
    // Makes the open folder's row current and scrolls it into view, so commands act on it.
    const QModelIndex open = m_browser.folders().index(m_browser.folders().openRow());
    m_fileDir->setCurrentIndex(open);
    m_fileDir->scrollTo(open);
}

QString MainWindow::highlightedFolder() const {
    // The highlight is the selected row; a current row without it is only the focus frame.
    const QModelIndexList rows = m_fileDir->selectionModel()->selectedRows();
    // Anything other than exactly one selected row means the open folder.
    return rows.size() == 1 ? m_browser.folders().path(rows.first().row()) : m_browser.openFolder();
}

void MainWindow::showPopupAtButton(QMenu* menu, QWidget* button) {
    // Opens the menu just under the button's bottom-left corner and blocks until it closes.
    menu->exec(button->mapToGlobal(QPoint(0, button->height())));
}

void MainWindow::locateFile(const QString& path) {
    m_browser.locateFile(path);
}

void MainWindow::locateByName() {
    // Suggests the first listed file's shown name, or empty text when the folder has no files.
    const QString first = m_browser.files().count() > 0 ? m_browser.files().shownName(0) : QString();
    const std::optional<QString> name =
        m_prompts.input(QStringLiteral("定位到文件"), QStringLiteral("请输入要定位到的文件名:"), first);
    // A cancelled prompt does nothing.
    if (!name)
        return;
    m_browser.selectNamesIgnoringCase(*name);
}

void MainWindow::fillFolderDefaults() {
    // Loading their histories made the find and command boxes show the first entries; they
    // start empty, with their hints, so that Enter never re-runs an old command unasked.
    for (QComboBox* box : {m_cbFileFind, m_cbCommand}) {
        // An index of -1 drops the entry the history made current; clearing the text then lets the
        // hint show.
        box->setCurrentIndex(-1);
        box->clearEditText();
    }
    const QString folder = m_browser.openFolder();
    // Only an empty address or prompt is filled, so text already set by showFolder stays.
    if (m_cbDir->currentText().isEmpty())
        showAddress(folder);
    if (m_promptPanel->text().isEmpty())
        m_promptPanel->setText(common::shownText(folder) + QLatin1Char('>'));
    // A history never used yet gets the open folder as its first entry, and the menu is updated to
    // match.
    if (m_browser.history().neverUsed()) {
        m_browser.history().setFirst(folder);
        syncFolderHistoryMenu();
    }
}

void MainWindow::applySettings(core::ApplySettingsMode mode) {
    // Preferences mode only calls the callback, when one is set; every other mode reapplies the
    // config to the browser and lists.
    if (mode == core::ApplySettingsMode::Preferences) {
        if (onApplyPreferences)
            onApplyPreferences();
        return;
    }
    const core::AppConfig& config = m_session.config();
    m_browser.setShowHiddenFiles(core::isOn(config.ShowHiddenFiles));
    m_fileFile->setDragOut(core::isOn(config.OLECopyFile));
    m_fileFile->setShowTypeIcons(m_session.desktop().showFileIcons);
    reloadDrives();
    scanDesktopShares();
    // With no folder open yet the browser opens the process's current folder; otherwise it
    // re-reads the open one.
    if (m_browser.openFolder().isEmpty())
        m_browser.openInitial(platform::currentFolder());
    else
        m_browser.refresh();
    m_fileFile->followCurrentRow();
}

// ---- Filter and selection ---------------------------------------------------------------

void MainWindow::pickFilterCategory(int index) {
    // Typed text fires activated with no category index; out-of-range indices are ignored.
    if (index < 0 || index >= filterCategories().size())
        return;
    m_comboPattern->setEditText(filterCategories().at(index).mask);
    // The status line shows the mask now in the box.
    setStatusText(m_comboPattern->currentText());
}

void MainWindow::askPatternAndFilter() {
    m_filePattern = askFilePattern(m_comboPattern->currentText());
    // An empty answer leaves the box unchanged; a new mask reaches the browser through the box's
    // edit signal.
    if (!m_filePattern.isEmpty())
        m_comboPattern->setEditText(m_filePattern);
}

void MainWindow::selectTypes(bool select) {
    // The answer is also kept in m_filePattern.
    m_filePattern = askFilePattern(m_comboPattern->currentText());
    m_browser.selectTypes(m_filePattern, select);
}

void MainWindow::selectionCommand(void (FolderBrowser::*command)()) {
    (m_browser.*command)();
    setStatusText(QStringLiteral("选择了 %1 个文件").arg(m_browser.selFileCount()));
}

void MainWindow::copyToClipboard(const QString& text) {
    m_prompts.setClipboardText(text);
}

// ---- Bookmarks --------------------------------------------------------------------------

prefs::FavouritesWindow* MainWindow::bookmarks() {
    // Created on first use and parented to this window, which deletes it.
    if (!m_favourites)
        m_favourites = new prefs::FavouritesWindow(m_session.installation(), m_session.codePage(), m_prompts,
                                                   *this, this);
    return m_favourites;
}

void MainWindow::addBookmark() {
    const std::optional<QString> name =
        m_prompts.input(QStringLiteral("添加到书签夹"), QStringLiteral("请为此书签起一个名字:"),
                        common::shownText(platform::lastComponent(m_browser.openFolder())));
    // A cancelled prompt or an empty name adds nothing.
    if (!name || name->isEmpty())
        return;
    bookmarks()->appendBookmark(*name, m_browser.openFolder());
}

void MainWindow::showBookmarks() {
    prefs::FavouritesWindow* window = bookmarks();
    window->show();
    window->raise();
    window->activateWindow();
}

// ---- Launchers ---------------------------------------------------------------------------

void MainWindow::openCurrentFile() {
    const QString path = m_browser.currentFilePath();
    // No current file means nothing to open.
    if (path.isEmpty())
        return;
    // An archive opens as a folder in the same list; a file inside one opens from a copy.
    if (m_browser.isSourceFolder(path)) {
        QString error;
        if (m_browser.goToFolder(path, &error))
            return;
        // When entering fails, the file is copied to a local file, limited to 1 << 30 bytes (1
        // GiB), and the copy is opened.
        const QString copy = m_browser.localCopyOf(path, qint64(1) << 30, &error);
        if (copy.isEmpty()) {
            setStatusText(QStringLiteral("无法打开: %1").arg(error));
            return;
        }
        m_shell.openDocument(copy);
        return;
    }
    // With opening programs turned off in the settings, a program file only brings a warning.
    if (!core::isOn(m_session.config().OpenExe) && platform::runsAsProgram(path)) {
        m_prompts.message(QStringLiteral("打开"), QStringLiteral("首选项中设置不允许打开可执行文件."),
                          common::MessageIcon::Warning);
        return;
    }
    m_shell.openDocument(path);
}

void MainWindow::startCompanion(const QString& relativePath, bool reportFailure) {
    const QString program = m_session.installation().installPath(relativePath);
    QString error;
    // The program runs in its own folder; reportFailure decides whether a failure shows a message.
    if (!m_shell.startProcess(program, {}, QFileInfo(program).absolutePath(), &error) && reportFailure)
        m_prompts.message(QStringLiteral("错误"), error, common::MessageIcon::Critical);
}

void MainWindow::openInstalledDocument(const QString& relativePath) {
    m_shell.openDocument(m_session.installation().installPath(relativePath));
}

void MainWindow::askCustomTitle() {
    const std::optional<QString> name = m_prompts.input(QString(), QStringLiteral("Input your name:"));
    // A cancelled or empty answer keeps the current title.
    if (name && !name->isEmpty())
        setWindowTitle(*name);
}

// ---- Keys, status line, title ---------------------------------------------------------------

bool MainWindow::runCommand(const QString& name) {
    // Two names are not menu items: minimising and the custom title are handled here.
    if (name == QLatin1String(kMinimiseCommand)) {
        showMinimized();
        return true;
    }
    if (name == QLatin1String(kCustomTitleCommand)) {
        askCustomTitle();
        return true;
    }
    QAction* action = command(name);
    // False for an unknown name, so callers let the key through.
    if (!action)
        return false;
    // A disabled item that is not key-only does nothing, yet still returns true and consumes the
    // key.
    if (action->isEnabled())
        action->trigger();
    else if (const auto keyOnly = m_keyOnlyCommands.constFind(name); keyOnly != m_keyOnlyCommands.cend()) {
        // Key-only handlers count as running commands, the same as those bound through on().
        ++m_commandsRunning;
        const auto done = qScopeGuard([this] { --m_commandsRunning; });
        (*keyOnly)();
    }
    return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The resize goes on to the toolbar; only the fitting is added.
    if (event->type() == QEvent::Resize && watched->objectName() == QLatin1String("tbToolbar")) {
        fitToolbar();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The address box keeps every key, so its typing and Enter never run commands.
        if (watched == m_cbDir || watched == m_cbDir->lineEdit())
            return false;
        const QString name = commandForKey(key->key(), key->modifiers());
        // The key is eaten only when a command name exists and runCommand knows it.
        return !name.isEmpty() && runCommand(name);
    }
    const bool statusLine = watched == statusBar() || watched == m_statusLabel;
    if (statusLine && event->type() == QEvent::ContextMenu) {
        m_menus->menu(QStringLiteral("mnuSBarMenu"))
            ->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (statusLine && event->type() == QEvent::MouseButtonDblClick) {
        // A double-click on the status line runs the status popup's default action.
        m_menus->action(QStringLiteral("mnuSaveFileInfo"))->trigger();
        return true;
    }
    if (watched->objectName() == QLatin1String("FilePattern") &&
        event->type() == QEvent::MouseButtonRelease) {
        runCommand(QStringLiteral("mnuSelectPattern"));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Keys reach the window itself only when no list or box has the focus; keys that a
    // box left unhandled bubble up here too and must not run commands.
    // A key the lists' filter found no command for arrives here too and finds none again.
    QWidget* focus = focusWidget();
    // Runs commands only when the focus is nowhere, on the window, or on a list; keys from boxes
    // fall through to Qt.
    if (focus == nullptr || focus == this || focus == m_fileFile || focus == m_fileDir) {
        const QString name = commandForKey(event->key(), event->modifiers());
        if (!name.isEmpty() && runCommand(name))
            return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::setStatusText(const QString& text) {
    m_statusLabel->setText(text);
    // The tooltip repeats the text for a status line too narrow to show all of it.
    m_statusLabel->setToolTip(text);
}

QString MainWindow::statusText() const {
    return m_statusLabel->text();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // Minimising shows the current file's path as the title and starts the marquee; restoring
        // stops it and puts back the plain title.
        if (isMinimized()) {
            setWindowTitle(common::shownText(m_browser.currentFilePath()));
            m_tmrFNameTitle.start();
        } else if (m_tmrFNameTitle.isActive()) {
            m_tmrFNameTitle.stop();
            setWindowTitle(QStringLiteral("Pathwick"));
        }
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::marqueeTick() {
    // Each tick shows the next step of the current file's path in the title.
    setWindowTitle(m_marquee.tick(common::shownText(m_browser.currentFilePath())));
}

QPointF MainWindow::windowPositionTwips() const {
    // The client area's corner: the same edge the start-up places, so a save, a start and
    // a save give the same numbers whatever frame the desktop draws.
    const QPoint corner = geometry().topLeft();
    return {core::pixelsToTwips(corner.x()), core::pixelsToTwips(corner.y())};
}

bool MainWindow::isWindowInFront() const {
    // The checked state of the in-front menu item is the only record of the setting.
    return m_menus->action(QStringLiteral("mnuViewWindowInFront"))->isChecked();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Every close path ends the run, and the close request is never refused.
    event->accept();
    // The flag lets the close callback and the favourites write run once, however many close
    // events arrive.
    if (m_closing)
        return;
    m_closing = true;
    if (onCloseRequest)
        onCloseRequest();
    // The favourites file is written only if its window was ever created.
    if (m_favourites)
        m_favourites->writeFixedFile();
}

} // namespace pw::browser
