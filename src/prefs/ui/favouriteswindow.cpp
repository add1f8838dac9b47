/*
 * Runs the modeless bookmarks window: a two-column list of names and folder paths, edit boxes for
 * one bookmark, and buttons that add, change, delete, import and export rows. The constructor
 * fills the list from the fixed bookmark file and done() writes the whole list back. Every change
 * made in between lives only in the tree widget until the window closes. bookmarks() reads the
 * rows back in list order, both for the fixed file and for an export. A double-clicked row sends
 * the main window to its folder and closes this window.
 */
#include "favouriteswindow.h"

#include "common/prompts.h"
#include "core/installation.h"
#include "core/mainwindowaccess.h"
#include "core/ui/infobox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pw::prefs {

namespace {

// The filter uses the description|pattern form that file dialog requests take, and import and
// export share it.
const QString kFilter = QStringLiteral("Pathwick 书签夹配置(*.fdv)|*.fdv");

// The last component of a folder path; empty for the root.
QString folderName(QString path) {
    // Trailing slashes are removed first, so a folder ending in one still yields its name:
    // "/data/music/" becomes "/data/music" and then "music". "/" and "///" come out empty. "C:/"
    // becomes "C:", which has no slash left, so lastIndexOf gives -1 and the whole "C:" is
    // returned.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return QString();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QPushButton* makeButton(const QString& text, const char* objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    // With auto-default off, a button that takes focus does not become the default and catch Enter
    // pressed in the name or path box.
    button->setAutoDefault(false);
    return button;
}

} // namespace

FavouritesWindow::FavouritesWindow(const core::Installation& installation, const common::CodePage& codePage,
                                   common::UserPrompts& prompts, core::MainWindowAccess& mainWindow,
                                   QWidget* owner)
    : QDialog(owner), m_fixedFile(installation.configPath(QStringLiteral("Favourites.fdv"))),
      m_codePage(codePage), m_prompts(prompts), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("frmFavourites"));
    setWindowTitle(QStringLiteral("书签夹"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_lstFavourites = new QTreeWidget(this);
    m_lstFavourites->setObjectName(QStringLiteral("lstFavourites"));
    m_lstFavourites->setAccessibleName(QStringLiteral("书签"));
    m_lstFavourites->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("路径")});
    m_lstFavourites->setRootIsDecorated(false);
    m_lstFavourites->setUniformRowHeights(true);
    // Single selection means firstSelectedRow() finds at most one row, and showRow, modifyRow and
    // deleteRow all act on that row.
    m_lstFavourites->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstFavourites->setAllColumnsShowFocus(true);
    m_lstFavourites->header()->setStretchLastSection(true);
    m_lstFavourites->setColumnWidth(0, 120);

    auto* fraManage = new QGroupBox(QStringLiteral("管理"), this);
    fraManage->setObjectName(QStringLiteral("fraManage"));
    auto* lblName = new QLabel(QStringLiteral("名称:"), fraManage);
    lblName->setObjectName(QStringLiteral("lblName"));
    auto* lblDir = new QLabel(QStringLiteral("路径:"), fraManage);
    lblDir->setObjectName(QStringLiteral("lblDir"));
    m_txtName = new QLineEdit(fraManage);
    m_txtName->setObjectName(QStringLiteral("txtName"));
    m_txtDir = new QLineEdit(fraManage);
    m_txtDir->setObjectName(QStringLiteral("txtDir"));
    lblName->setBuddy(m_txtName);
    lblDir->setBuddy(m_txtDir);

    auto* cmdGetDir = makeButton(QStringLiteral("<"), "cmdGetDir", fraManage);
    cmdGetDir->setToolTip(QStringLiteral("获取当前文件夹路径"));
    auto* cmdBrowseDir = makeButton(QStringLiteral(">>"), "cmdBrowseDir", fraManage);
    cmdBrowseDir->setToolTip(QStringLiteral("指定文件夹路径"));
    // These captions are only arrows, so the tooltip doubles as the name read aloud.
    for (QPushButton* small : {cmdGetDir, cmdBrowseDir})
        small->setAccessibleName(small->toolTip());
    // Both small buttons get the same width: the width of ">>" plus 24 pixels. This way "<" lines
    // up with ">>".
    for (QPushButton* small : {cmdGetDir, cmdBrowseDir})
        small->setFixedWidth(small->fontMetrics().horizontalAdvance(QStringLiteral(">>")) + 24);
    auto* cmdAdd = makeButton(QStringLiteral("增加(&A)"), "cmdAdd", fraManage);
    auto* cmdEdit = makeButton(QStringLiteral("修改(&E)"), "cmdEdit", fraManage);
    auto* cmdDelete = makeButton(QStringLiteral("删除(&D)"), "cmdDelete", fraManage);
    auto* cmdImportExport = makeButton(QStringLiteral("导入/导出配置(&I)"), "cmdImportExport", fraManage);

    // The menu belongs to the window, not the frame, and is popped up by hand below the
    // import/export button.
    auto* mnuImportExport = new QMenu(this);
    mnuImportExport->setObjectName(QStringLiteral("mnuImportExport"));
    QAction* mnuImport = mnuImportExport->addAction(QStringLiteral("导入配置文件(&I)..."));
    mnuImport->setObjectName(QStringLiteral("mnuImport"));
    QAction* mnuExport = mnuImportExport->addAction(QStringLiteral("导出配置文件(&O)..."));
    mnuExport->setObjectName(QStringLiteral("mnuExport"));

    auto* grid = new QGridLayout(fraManage);
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(m_txtName, 0, 1, 1, 3);
    grid->addWidget(lblDir, 1, 0);
    grid->addWidget(m_txtDir, 1, 1);
    grid->addWidget(cmdGetDir, 1, 2);
    grid->addWidget(cmdBrowseDir, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDelete);
    buttons->addStretch();
    buttons->addWidget(cmdImportExport);
    grid->addLayout(buttons, 2, 0, 1, 4);

    auto* cmdClose = makeButton(QStringLiteral("关闭"), "cmdClose", this);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lstFavourites, 1);
    layout->addWidget(fraManage);
    layout->addLayout(closeRow);
    // The window is at least 460 by 380 pixels, or larger if the layout asks for more.
    resize(sizeHint().expandedTo(QSize(460, 380)));

    connect(m_lstFavourites, &QTreeWidget::itemClicked, this, &FavouritesWindow::showRow);
    connect(m_lstFavourites, &QTreeWidget::itemDoubleClicked, this, &FavouritesWindow::openRow);
    connect(cmdGetDir, &QPushButton::clicked, this, &FavouritesWindow::takeOpenFolder);
    connect(cmdBrowseDir, &QPushButton::clicked, this, &FavouritesWindow::chooseFolder);
    connect(cmdAdd, &QPushButton::clicked, this, &FavouritesWindow::addRow);
    connect(cmdEdit, &QPushButton::clicked, this, &FavouritesWindow::modifyRow);
    connect(cmdDelete, &QPushButton::clicked, this, &FavouritesWindow::deleteRow);
    connect(cmdImportExport, &QPushButton::clicked, this, [cmdImportExport, mnuImportExport] {
        // Opens the menu at the button's lower left corner, mapped to screen coordinates.
        mnuImportExport->popup(cmdImportExport->mapToGlobal(QPoint(0, cmdImportExport->height())));
    });
    connect(mnuImport, &QAction::triggered, this, &FavouritesWindow::importFile);
    connect(mnuExport, &QAction::triggered, this, &FavouritesWindow::exportFile);
    connect(cmdClose, &QPushButton::clicked, this, &FavouritesWindow::close);

    // The window is kept above other windows only while the main window is itself in front.
    if (m_mainWindow.isWindowInFront())
        core::setWindowOnTop(this, true);
    // The file is read last, once the list exists. CreateEmpty is passed for the case where the
    // fixed file is not there yet.
    appendRows(readBookmarkFile(m_fixedFile, m_codePage, WhenMissing::CreateEmpty));
}

void FavouritesWindow::appendBookmark(const QString& name, const QString& path) {
    appendRows({{name, path}});
}

// All rows go in with one addTopLevelItems call rather than one insert per bookmark. They are
// appended after the existing rows, so an import adds to what is already there.
void FavouritesWindow::appendRows(const QList<Bookmark>& bookmarks) {
    QList<QTreeWidgetItem*> items;
    items.reserve(bookmarks.size());
    for (const Bookmark& bookmark : bookmarks)
        items.append(new QTreeWidgetItem(QStringList{bookmark.name, bookmark.path}));
    m_lstFavourites->addTopLevelItems(items);
}

// Column 0 is the name and column 1 the path, in the order shown. This is what both the fixed file
// and an export receive.
QList<Bookmark> FavouritesWindow::bookmarks() const {
    QList<Bookmark> result;
    const int count = m_lstFavourites->topLevelItemCount();
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* item = m_lstFavourites->topLevelItem(i);
        result.append({item->text(0), item->text(1)});
    }
    return result;
}

// On failure the error text from writeBookmarkFile follows the message, and false is returned.
bool FavouritesWindow::writeFixedFile() {
    QString error;
    if (writeBookmarkFile(m_fixedFile, bookmarks(), m_codePage, &error))
        return true;
    m_prompts.message(QStringLiteral("错误"), QStringLiteral("保存书签夹失败!\n") + error,
                      common::MessageIcon::Critical);
    return false;
}

void FavouritesWindow::done(int result) {
    // A failed write keeps the previous file whole; the user has been told, and the
    // window still closes so that the program can end.
    writeFixedFile();
    QDialog::done(result);
}

// Scans the top-level rows in order. With single selection there is at most one hit, and nullptr
// means nothing is selected.
QTreeWidgetItem* FavouritesWindow::firstSelectedRow() const {
    for (int i = 0; i < m_lstFavourites->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_lstFavourites->topLevelItem(i);
        if (item->isSelected())
            return item;
    }
    return nullptr;
}

// Shared by add and modify: both boxes must hold some text. A box holding only spaces counts as
// filled.
bool FavouritesWindow::boxesFilled() {
    if (!m_txtName->text().isEmpty() && !m_txtDir->text().isEmpty())
        return true;
    m_prompts.message(QStringLiteral("增加项"), QStringLiteral("请输入名称和路径"),
                      common::MessageIcon::Warning);
    return false;
}

// Reads the selection rather than the clicked item, so the boxes follow whatever row is selected
// after the click.
void FavouritesWindow::showRow() {
    if (const QTreeWidgetItem* row = firstSelectedRow()) {
        m_txtName->setText(row->text(0));
        m_txtDir->setText(row->text(1));
    }
}

// The path box takes whatever the main window reports, even an empty path. The name box gets its
// last component, so "/data/music" gives "music".
void FavouritesWindow::takeOpenFolder() {
    const QString folder = m_mainWindow.openFolder();
    m_txtDir->setText(folder);
    m_txtName->setText(folderName(folder));
}

// A cancelled chooser leaves both boxes alone. activateWindow brings focus back to this window
// after the chooser closes.
void FavouritesWindow::chooseFolder() {
    const QString folder = common::chooseExistingFolder(m_prompts, QString());
    if (!folder.isEmpty()) {
        m_txtName->setText(folderName(folder));
        m_txtDir->setText(folder);
    }
    activateWindow();
}

// Nothing is checked for duplicates, so the same name and path can be added twice.
void FavouritesWindow::addRow() {
    if (boxesFilled())
        appendBookmark(m_txtName->text(), m_txtDir->text());
}

// The boxes are checked before the selection. With nothing selected, the warning can still appear,
// but no row changes.
void FavouritesWindow::modifyRow() {
    if (!boxesFilled())
        return;
    if (QTreeWidgetItem* row = firstSelectedRow()) {
        row->setText(0, m_txtName->text());
        row->setText(1, m_txtDir->text());
    }
}

// Nothing is asked when no row is selected. Deleting the item also takes it out of the tree.
void FavouritesWindow::deleteRow() {
    QTreeWidgetItem* row = firstSelectedRow();
    if (!row)
        return;
    if (m_prompts.message(QStringLiteral("删除项"), QStringLiteral("确定要删除选中项吗?"),
                          common::MessageIcon::Question,
                          common::MessageButtons::OkCancel) == common::MessageAnswer::Ok)
        delete row;
}

// Imported rows are added after the current ones, never replacing them. They reach the fixed file
// only when the window closes.
void FavouritesWindow::importFile() {
    common::FileDialogRequest request;
    request.title = QStringLiteral("导入配置文件");
    request.filter = kFilter;
    const QString path = m_prompts.openFileName(request);
    if (!path.isEmpty())
        appendRows(readBookmarkFile(path, m_codePage));
}

// Writes the current list, unsaved edits included, to the chosen file. The fixed file is not
// touched here.
void FavouritesWindow::exportFile() {
    common::FileDialogRequest request;
    request.title = QStringLiteral("导出配置文件");
    request.filter = kFilter;
    const QString path = m_prompts.saveFileName(request);
    if (path.isEmpty())
        return;
    QString error;
    if (!writeBookmarkFile(path, bookmarks(), m_codePage, &error))
        m_prompts.message(QStringLiteral("错误"), QStringLiteral("导出配置文件失败!\n") + error,
                          common::MessageIcon::Critical);
}

// A successful jump closes the window, which passes through done() and saves the list. On failure
// the window stays open and the path is shown.
void FavouritesWindow::openRow(QTreeWidgetItem* item) {
    if (!item)
        return;
    const QString path = item->text(1);
    if (m_mainWindow.goToFolder(path)) {
        close();
        return;
    }
    m_prompts.message(QStringLiteral("书签夹"),
                      QStringLiteral("无法打开此书签的文件夹,它可能已被删除、移动或不允许访问:\n") + path,
                      common::MessageIcon::Warning);
}

} // namespace pw::prefs
