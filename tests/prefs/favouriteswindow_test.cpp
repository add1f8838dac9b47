// The bookmarks window driven through its object names, with scripted prompts and a
// main window that only records where it was sent.
#include "core/installation.h"
#include "core/mainwindowaccess.h"
#include "prefs/bookmarks.h"
#include "prefs/ui/favouriteswindow.h"
#include "support/accessiblenames.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

using namespace pw::prefs;
using pw::common::CodePage;
using pw::common::MessageAnswer;
using pw::common::MessageButtons;
using pw::common::MessageIcon;
using pw::testing::readBytes;
using pw::testing::ScriptedPrompts;
using pw::testing::ShownPrompt;
using pw::testing::writeBytes;

namespace {

// Records every path passed to goToFolder, in order. It moves folder only when the path is an
// existing directory and returns false otherwise, so a test can see both what was asked and
// whether it worked. inFront feeds isWindowInFront, which decides whether the window is created to
// stay on top.
class FakeMainWindow : public pw::core::MainWindowAccess {
public:
    // This is what openFolder reports to the current-folder button. The double-click test checks
    // that it is still "/" after a failed go.
    QString folder = QStringLiteral("/");
    bool inFront = false;
    QStringList requested;

    QString currentFilePath() const override { return QString(); }
    QPointF windowPositionTwips() const override { return {}; }
    bool isWindowInFront() const override { return inFront; }
    void applySettings(pw::core::ApplySettingsMode) override {}
    QString openFolder() const override { return folder; }
    bool goToFolder(const QString& path) override {
        requested << path;
        // A path that is not an existing directory is still recorded, but folder stays unchanged
        // and the result is false.
        if (!QFileInfo(path).isDir())
            return false;
        folder = path;
        return true;
    }
    void locateFile(const QString&) override {}
};

// Each test gets a fresh temporary folder, used as both installation folders. The window is held
// by a QPointer, which becomes null once the window has deleted itself, so tests can check
// deletion and TearDown's delete does nothing.
class FavouritesWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // dir is declared above this member, so it is constructed first and its path is ready here.
    pw::core::Installation installation{dir.path(), dir.path()};
    CodePage gbk{"GBK"};
    ScriptedPrompts prompts;
    FakeMainWindow mainWindow;
    QPointer<FavouritesWindow> window;

    // The config folder must exist before any window opens, since opening creates the fixed file
    // inside it.
    void SetUp() override { QDir().mkpath(installation.configFolder()); }
    void TearDown() override { delete window; }

    QString fixedFile() const { return installation.configPath(QStringLiteral("Favourites.fdv")); }

    // The window has no parent and is shown before the test acts, so mouse clicks on the list land
    // on real row positions.
    void open() {
        window = new FavouritesWindow(installation, gbk, prompts, mainWindow, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // findChild searches all descendants by object name. A missing object records a failure naming
    // it and returns null.
    template <typename T> T* find(const char* name) const {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QTreeWidget* list() const { return find<QTreeWidget>("lstFavourites"); }
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    // The boxes are set directly, without key events, so only the button's handling is exercised.
    void type(const QString& name, const QString& path) {
        find<QLineEdit>("txtName")->setText(name);
        find<QLineEdit>("txtDir")->setText(path);
    }
    // Row rectangles are in viewport coordinates, which is why the clicks below are sent to the
    // viewport and not to the tree.
    QPoint rowCentre(int row) const { return list()->visualItemRect(list()->topLevelItem(row)).center(); }
    void clickRow(int row) { QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row)); }
    // A double click starts as a click: the view only opens the row the press landed on.
    void doubleClickRow(int row) {
        clickRow(row);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row));
    }
    // Delivers pending deleteLater requests, so a window that closed and scheduled its own
    // deletion is really gone before the QPointer is checked.
    void waitForDeletion() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Reads the window's bookmark list, not the tree rows, so the checks are on the data that gets
    // written.
    QStringList names() const {
        QStringList result;
        for (const Bookmark& b : window->bookmarks())
            result << b.name;
        return result;
    }
};

} // namespace

// No unnamed controls means every control, not only the ones listed here, carries an object name.
TEST_F(FavouritesWindowTest, ControlsCarryTheirNamesTextsAndTips) {
    open();
    EXPECT_EQ(window->objectName(), QStringLiteral("frmFavourites"));
    EXPECT_EQ(pw::testing::unnamedControls(window), QStringList());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("书签夹"));
    // inFront is false by default, so the window must not stay on top. The last test shows the
    // opposite case.
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(list()->headerItem()->text(0), QStringLiteral("名称"));
    EXPECT_EQ(list()->headerItem()->text(1), QStringLiteral("路径"));
    struct Case {
        const char* name;
        QString text;
        QString tip;
    };
    // An empty tip means the button must have no tooltip at all.
    const Case buttons[] = {
        {"cmdGetDir", QStringLiteral("<"), QStringLiteral("获取当前文件夹路径")},
        {"cmdBrowseDir", QStringLiteral(">>"), QStringLiteral("指定文件夹路径")},
        {"cmdAdd", QStringLiteral("增加(&A)"), QString()},
        {"cmdEdit", QStringLiteral("修改(&E)"), QString()},
        {"cmdDelete", QStringLiteral("删除(&D)"), QString()},
        {"cmdImportExport", QStringLiteral("导入/导出配置(&I)"), QString()},
    };
    for (const Case& c : buttons) {
        auto* button = find<QPushButton>(c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.text) << c.name;
        EXPECT_EQ(button->toolTip(), c.tip) << c.name;
    }
    EXPECT_EQ(find<QAction>("mnuImport")->text(), QStringLiteral("导入配置文件(&I)..."));
    EXPECT_EQ(find<QAction>("mnuExport")->text(), QStringLiteral("导出配置文件(&O)..."));
}

// An empty file appears on open. Closing writes the list even when it is empty, and a bookmark
// added in a second session is read back by a third.
TEST_F(FavouritesWindowTest, OpeningCreatesTheFileAndClosingWritesItForTheNextOpening) {
    open();
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    ASSERT_TRUE(QFileInfo::exists(fixedFile()));
    EXPECT_EQ(QFileInfo(fixedFile()).size(), 0);

    window->close();
    // Closing leads to the window deleting itself, which the null QPointer after the deferred
    // deletes proves.
    waitForDeletion();
    EXPECT_TRUE(window.isNull());
    // Closing an empty list still writes these exact bytes, so the file is no longer the zero-byte
    // file that opening created.
    EXPECT_EQ(readBytes(fixedFile()), QByteArray::fromHex("0800") + "Pathwick" + QByteArray::fromHex("0000"));

    open();
    type(QString::fromUtf8("音乐"), QString::fromUtf8("/srv/音乐"));
    click("cmdAdd");
    window->close();
    waitForDeletion();
    // Reading back with the same GBK code page must give the non-ASCII name and path unchanged.
    EXPECT_EQ(readBookmarkFile(fixedFile(), gbk),
              (QList<Bookmark>{{QString::fromUtf8("音乐"), QString::fromUtf8("/srv/音乐")}}));

    open();
    EXPECT_EQ(names(), QStringList{QString::fromUtf8("音乐")});
}

// Starts from two bookmarks read from the fixed file on open.
TEST_F(FavouritesWindowTest, AddModifyAndDeleteFollowTheBoxesAndTheSelection) {
    writeBookmarkFile(fixedFile(), {{"a", "/a"}, {"b", "/b"}}, gbk);
    open();
    // Only the title, text and icon of this expected warning are compared.
    const ShownPrompt missing{ShownPrompt::Message, QStringLiteral("增加项"),
                              QStringLiteral("请输入名称和路径"), MessageIcon::Warning, MessageButtons::Ok};

    struct Case {
        const char* button;
        QString name, path;
        bool warned;
        QStringList rows;
    };
    // The steps share state and run in order, and each rows list is the state after its step. Add
    // needs both boxes filled, and the same name and path can be added twice. Edit with an empty
    // box warns like Add. Edit with both boxes filled but no row selected changes nothing and
    // warns nothing.
    const Case cases[] = {
        {"cmdAdd", "c", "", true, {"a", "b"}},
        {"cmdAdd", "", "/c", true, {"a", "b"}},
        {"cmdAdd", "c", "/c", false, {"a", "b", "c"}},
        {"cmdAdd", "c", "/c", false, {"a", "b", "c", "c"}},
        {"cmdEdit", "", "/x", true, {"a", "b", "c", "c"}},
        {"cmdEdit", "x", "/x", false, {"a", "b", "c", "c"}}, // no row selected yet
    };
    for (const Case& c : cases) {
        // Clearing before each click makes the count belong to that click alone.
        prompts.shown.clear();
        type(c.name, c.path);
        click(c.button);
        EXPECT_EQ(names(), c.rows) << c.button << " " << c.name.toStdString();
        ASSERT_EQ(prompts.shown.size(), c.warned ? 1 : 0) << c.button;
        if (c.warned) {
            EXPECT_EQ(prompts.shown[0].title, missing.title);
            EXPECT_EQ(prompts.shown[0].text, missing.text);
            EXPECT_EQ(prompts.shown[0].icon, missing.icon);
        }
    }

    prompts.shown.clear();
    // With no row selected, Delete shows no prompt at all.
    click("cmdDelete");
    EXPECT_TRUE(prompts.shown.isEmpty()) << "nothing selected, nothing asked";

    // Clicking a row copies its bookmark into the two boxes. Edit then replaces that row in place
    // and keeps its position.
    clickRow(1);
    EXPECT_EQ(find<QLineEdit>("txtName")->text(), QStringLiteral("b"));
    EXPECT_EQ(find<QLineEdit>("txtDir")->text(), QStringLiteral("/b"));
    type("bee", "/bee");
    click("cmdEdit");
    EXPECT_EQ(window->bookmarks().at(1), (Bookmark{"bee", "/bee"}));

    // Answers are used in order: the first Delete is cancelled and changes nothing, and the second
    // is confirmed. Row 1 stays selected after the edit, so "bee" is the row removed.
    prompts.messageAnswers = {MessageAnswer::Cancel, MessageAnswer::Ok};
    click("cmdDelete");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("删除项"));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("确定要删除选中项吗?"));
    EXPECT_EQ(prompts.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(prompts.shown[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(names(), (QStringList{"a", "bee", "c", "c"}));
    click("cmdDelete");
    EXPECT_EQ(names(), (QStringList{"a", "c", "c"}));
}

// The current-folder button copies the main window's open folder into the path box and its last
// part into the name box.
TEST_F(FavouritesWindowTest, FolderButtonsFillNameAndPath) {
    QTemporaryDir chosen;
    const QString chosenPath = chosen.path() + QStringLiteral("/新文件夹");
    ASSERT_TRUE(QDir().mkpath(chosenPath));
    open();
    auto* name = find<QLineEdit>("txtName");
    auto* path = find<QLineEdit>("txtDir");

    struct Case {
        QString openFolder, name;
    };
    // A trailing slash is ignored when the name is taken, so "/srv/media/" gives "media". The root
    // has no last part and gives an empty name.
    const Case cases[] = {
        {QStringLiteral("/srv/media/新建"), QStringLiteral("新建")},
        {QStringLiteral("/srv/media/"), QStringLiteral("media")},
        {QStringLiteral("/"), QString()},
    };
    for (const Case& c : cases) {
        mainWindow.folder = c.openFolder;
        click("cmdGetDir");
        EXPECT_EQ(path->text(), c.openFolder);
        EXPECT_EQ(name->text(), c.name) << c.openFolder.toStdString();
    }

    // The empty second answer makes the second browse a cancelled one, which must leave both boxes
    // as they were.
    prompts.folderAnswers = {chosenPath, QString()};
    click("cmdBrowseDir");
    EXPECT_EQ(path->text(), chosenPath);
    EXPECT_EQ(name->text(), QStringLiteral("新文件夹"));
    click("cmdBrowseDir"); // cancelled
    EXPECT_EQ(path->text(), chosenPath);
    // The three current-folder clicks showed no prompt. Only the two browse clicks did, the
    // cancelled one included.
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[0].kind, ShownPrompt::Folder);
}

// The fixed file holds "a". Every import appends, duplicates included, and a file with the wrong
// marker adds nothing and shows nothing.
TEST_F(FavouritesWindowTest, ImportAppendsEveryTimeAndExportWritesTheList) {
    const QString imported = dir.filePath(QStringLiteral("mine.fdv"));
    const QString foreign = dir.filePath(QStringLiteral("foreign.fdv"));
    const QString exported = dir.filePath(QStringLiteral("out.fdv"));
    writeBookmarkFile(imported, {{"x", "/x"}, {QString::fromUtf8("文档"), "/d"}}, gbk);
    // The same serialized bytes with the marker word altered, so the window must recognise and
    // reject it.
    writeBytes(foreign, serializeBookmarks({{"f", "/f"}}, gbk).replace("Pathwick", "Pathwock"));
    writeBookmarkFile(fixedFile(), {{"a", "/a"}}, gbk);
    open();

    // Four answers for four triggers: import, cancel, the same file again, then the foreign file.
    prompts.fileAnswers = {imported, QString(), imported, foreign};
    for (int i = 0; i < 4; ++i)
        find<QAction>("mnuImport")->trigger();
    // The imported pair appears twice. The cancelled and foreign imports add nothing.
    EXPECT_EQ(names(), (QStringList{"a", "x", QString::fromUtf8("文档"), "x", QString::fromUtf8("文档")}));
    ASSERT_EQ(prompts.shown.size(), 4) << "no message for a foreign file";
    for (const ShownPrompt& shown : prompts.shown) {
        EXPECT_EQ(shown.kind, ShownPrompt::OpenFile);
        EXPECT_EQ(shown.title, QStringLiteral("导入配置文件"));
        // The filter is passed as a "description|pattern" string and checked verbatim.
        EXPECT_EQ(shown.text, QStringLiteral("Pathwick 书签夹配置(*.fdv)|*.fdv"));
    }

    prompts.shown.clear();
    // The second answer is for the second export, into a folder that does not exist.
    prompts.fileAnswers = {exported, dir.filePath(QStringLiteral("missing/out.fdv"))};
    find<QAction>("mnuExport")->trigger();
    // The export must match serializeBookmarks of the current list in the same code page, byte for
    // byte.
    EXPECT_EQ(readBytes(exported), serializeBookmarks(window->bookmarks(), gbk));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].kind, ShownPrompt::SaveFile);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("导出配置文件"));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Pathwick 书签夹配置(*.fdv)|*.fdv"));

    find<QAction>("mnuExport")->trigger();
    // The second export adds its save prompt at index 1 and the error message at index 2.
    ASSERT_EQ(prompts.shown.size(), 3);
    EXPECT_EQ(prompts.shown[2].title, QStringLiteral("错误"));
    EXPECT_EQ(prompts.shown[2].icon, MessageIcon::Critical);
    EXPECT_TRUE(prompts.shown[2].text.startsWith(QStringLiteral("导出配置文件失败!\n")));
}

// A failed go shows a warning ending with the path and keeps the window open. A successful go
// closes the window, which then writes the file with bookmarks added in this session.
TEST_F(FavouritesWindowTest, DoubleClickGoesToTheFolderAndClosesUnlessItCannot) {
    QTemporaryDir target;
    // This path is never created, so the fake's isDir check fails for it.
    const QString gone = target.path() + QStringLiteral("/gone");
    writeBookmarkFile(fixedFile(), {{"gone", gone}, {"here", target.path()}}, gbk);
    open();

    doubleClickRow(0);
    EXPECT_EQ(mainWindow.requested, QStringList{gone});
    EXPECT_EQ(mainWindow.folder, QStringLiteral("/"));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(prompts.shown[0].text.endsWith(QStringLiteral("\n") + gone));
    // Delivering deferred deletes shows the window did not schedule its own deletion after the
    // failure.
    waitForDeletion();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());

    type("new", "/new");
    click("cmdAdd");
    // Row 1 is "here". The added bookmark went to row 2.
    doubleClickRow(1);
    EXPECT_EQ(mainWindow.folder, target.path());
    waitForDeletion();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(readBookmarkFile(fixedFile(), gbk),
              (QList<Bookmark>{{"gone", gone}, {"here", target.path()}, {"new", "/new"}}));
}

// The window is never shown. inFront makes it stay on top, and writeFixedFile reports success or
// failure without any closing.
TEST_F(FavouritesWindowTest, BookmarkAddedWithoutShowingIsWrittenAtTheEnd) {
    mainWindow.inFront = true;
    writeBookmarkFile(fixedFile(), {{"a", "/a"}}, gbk);
    window = new FavouritesWindow(installation, gbk, prompts, mainWindow, nullptr);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window->appendBookmark(QString::fromUtf8("根"), QStringLiteral("/"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->writeFixedFile());
    EXPECT_EQ(readBookmarkFile(fixedFile(), gbk),
              (QList<Bookmark>{{"a", "/a"}, {QString::fromUtf8("根"), "/"}}));

    // Removing the config folder makes the next write fail.
    QDir(installation.configFolder()).removeRecursively();
    EXPECT_FALSE(window->writeFixedFile());
    // This is the only prompt, so appending and the first write showed none.
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("错误"));
    EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("保存书签夹失败!\n")));
}

// A dialog to screen readers, closed by Esc or by "关闭", writing the file either way.
TEST_F(FavouritesWindowTest, IsADialogThatEscAndCloseButtonClose) {
    struct Case {
        const char* how;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Esc in the list", [this] { QTest::keyClick(list(), Qt::Key_Escape); }},
        {"Esc in a box", [this] { QTest::keyClick(find<QLineEdit>("txtName"), Qt::Key_Escape); }},
        {"关闭", [this] { click("cmdClose"); }},
    };
    // Each case opens a fresh window, adds one bookmark, then closes it. Deleting the file
    // afterwards lets the next case start from an empty file, which keeps the expected count at 1.
    for (const Case& c : cases) {
        open();
        // The window must report the Dialog role to accessibility clients.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Dialog) << c.how;
        EXPECT_TRUE(window->isWindow());
        EXPECT_EQ(find<QPushButton>("cmdClose")->text(), QStringLiteral("关闭"));
        EXPECT_EQ(pw::testing::unnamedControls(window), QStringList());
        type("k", "/k");
        click("cmdAdd");
        c.close();
        waitForDeletion();
        EXPECT_TRUE(window.isNull()) << c.how;
        EXPECT_EQ(readBookmarkFile(fixedFile(), gbk).size(), 1) << c.how;
        QFile::remove(fixedFile());
    }
}
