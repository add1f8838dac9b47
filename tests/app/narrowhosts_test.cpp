// The command sets attach to the window parts they are handed, not to the browser's main
// window: a host that forwards to the window and records what is bound stands in for it.
#include "browser/folderbrowser.h"
#include "browser/ui/mainwindow.h"
#include "fileops/ui/archivecommands.h"
#include "fileops/ui/filecommandsui.h"
#include "history/ui/undohistorywindow.h"
#include "rename/ui/nameencodingwindow.h"
#include "rename/ui/renamecommands.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/testfiles.h"
#include "tools/ui/extensionlookupwindow.h"
#include "tools/ui/filetoolcommands.h"
#include "tools/ui/textfiletools.h"

#include <QAction>
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace pw {
namespace {

using testing::readBytes;
using testing::writeBytes;

// Implements WindowParts by passing each call through to a MainWindow. On the way it records the
// names given to bindCommand and counts setFileSystem calls, so the installers see only the narrow
// interface.
class ForwardingParts : public browser::WindowParts {
public:
    // Only a reference is held, so the window must outlive this object. TearDown therefore resets
    // parts before the fixture tears the window down.
    explicit ForwardingParts(browser::MainWindow& window) : m_window(window) {}

    core::AppSession& session() override { return m_window.session(); }
    common::UserPrompts& prompts() override { return m_window.prompts(); }
    common::Shell& shell() override { return m_window.shell(); }
    core::ProgressBox& progressBox() override { return m_window.progressBox(); }
    platform::FileSystem& fileSystem() override { return m_window.fileSystem(); }
    core::JobQueue& jobs() override { return m_window.jobs(); }
    void refreshLists() override { m_window.refreshLists(); }
    bool isWindowInFront() const override { return m_window.isWindowInFront(); }
    QString openFolder() const override { return m_window.openFolder(); }
    QStringList selectedNames() const override { return m_window.selectedNames(); }

    QWidget* hostWindow() override { return m_window.hostWindow(); }
    browser::FolderBrowser& browser() override { return m_window.browser(); }
    QWidget* panelPage(const QString& objectName) const override { return m_window.panelPage(objectName); }
    QAction* command(const QString& name) const override { return m_window.command(name); }
    // The name is recorded before forwarding. A command bound straight on the window, bypassing
    // this host, is therefore missing from bound.
    void bindCommand(const QString& name, std::function<void()> handler) override {
        bound << name;
        m_window.bindCommand(name, std::move(handler));
    }
    bool runCommand(const QString& name) override { return m_window.runCommand(name); }
    // Counted so the test can tell how many installers put a file system in front of the window's
    // through the host.
    void setFileSystem(platform::FileSystem* fileSystem) override {
        ++fileSystemsSet;
        m_window.setFileSystem(fileSystem);
    }
    QString highlightedFolder() const override { return m_window.highlightedFolder(); }
    bool goToFolder(const QString& path) override { return m_window.goToFolder(path); }
    void locateFile(const QString& path) override { m_window.locateFile(path); }
    QString statusText() const override { return m_window.statusText(); }
    void setStatusText(const QString& text) override { m_window.setStatusText(text); }
    const browser::CurrentFileRecord& currentFile() const override { return m_window.currentFile(); }
    void setCurrentFile(const browser::CurrentFileRecord& record) override {
        m_window.setCurrentFile(record);
    }

    // Cleared before each installer so that each case checks only its own bindings.
    QStringList bound;
    int fileSystemsSet = 0;

private:
    browser::MainWindow& m_window;
};

// Gives a files folder holding a.txt and b.doc, with out as the copy target. The window opens on
// files.
class NarrowHostsTest : public testing::MainWindowFixture {
protected:
    void SetUp() override {
        makeFolders({"files", "out"});
        files = dir.filePath(QStringLiteral("files"));
        writeBytes(files + "/a.txt", "A");
        writeBytes(files + "/b.doc", "B");
        openWindow();
        // Created only after openWindow, since it needs the window it forwards to.
        parts = std::make_unique<ForwardingParts>(*window);
        ASSERT_TRUE(window->goToFolder(files));
    }
    // Closes top-level windows the commands opened, such as the lookup and the converter, while
    // sparing the main window. parts goes before the base TearDown, which ends the window it
    // references.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != window.get() && top->isVisible())
                top->close();
        parts.reset();
        MainWindowFixture::TearDown();
    }
    // Asserts that exactly this one name ends up selected, so the command that follows acts on it
    // alone.
    void select(const QString& name) {
        window->browser().selectNames({name}, name);
        ASSERT_EQ(window->selectedNames(), QStringList{name});
    }

    QString files;
    std::unique_ptr<ForwardingParts> parts;
};

// Each case requires every one of its commands to appear in bound, exist on the window and be
// enabled after installing through the host.
TEST_F(NarrowHostsTest, EveryInstallerBindsThroughTheHostItIsHanded) {
    const struct {
        const char* installer;
        std::function<void(browser::WindowParts&)> install;
        QStringList commands;
    } cases[] = {
        {"rename",
         [](browser::WindowParts& p) { rename::installRenameCommands(p); },
         {"mnuToolsReFileNames", "mnuFileNameEncoding"}},
        {"extension lookup",
         [](browser::WindowParts& p) { tools::installExtensionLookup(p); },
         {"mnuToolsExtNameInfo"}},
        {"file tools",
         [](browser::WindowParts& p) { tools::installFileToolCommands(p); },
         {"mnuToolsRegCtrlFile", "mnuToolsExpand", "mnuToolsGetIcon", "mnuToolsPicTo"}},
        {"split, join and text",
         [](browser::WindowParts& p) { tools::installSplitJoinAndTextTools(p); },
         {"mnuToolsCut", "mnuToolsFileAdd", "mnuToolsTxtTo", "mnuToolsTxtToHtml", "mnuToolsHtmlToTxt",
          "mnuToolsHTMLCompress"}},
        {"undo",
         [](browser::WindowParts& p) { history::installUndoCommands(p); },
         {"mnuFileUndo", "mnuFileUndoHistory"}},
        {"archives",
         [](browser::WindowParts& p) { fileops::installArchiveCommands(p); },
         {"mnuFileExtractHere", "mnuFileCompress", "mnuFileTestArchive"}},
        {"file commands",
         [](browser::WindowParts& p) { fileops::installFileCommands(p); },
         {"mnuFileCopy", "mnuFileRemove", "mnuFolderDel", "mnuFilePaste", "mnuFileTrash"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installer);
        parts->bound.clear();
        c.install(*parts);
        for (const QString& name : c.commands) {
            EXPECT_TRUE(parts->bound.contains(name)) << name.toStdString();
            ASSERT_NE(window->command(name), nullptr) << name.toStdString();
            EXPECT_TRUE(window->command(name)->isEnabled()) << name.toStdString();
        }
    }
    // The archive folders put their file system in front of the window's, through the host.
    EXPECT_EQ(parts->fileSystemsSet, 1);
}

// Commands installed through the host act on the window behind it: a copy of the selected file,
// the lookup of the current file's extension over the host's window, the converter on the
// selected names.
TEST_F(NarrowHostsTest, CommandsInstalledThroughTheHostActOnTheWindowBehindIt) {
    // Installed only through the host, while the commands are triggered on the window itself.
    fileops::installFileCommands(*parts);
    tools::installExtensionLookup(*parts);
    rename::installRenameCommands(*parts);

    select(QStringLiteral("a.txt"));
    // Scripts the folder prompt so that the copy goes to out.
    prompts.folderAnswers = {dir.filePath(QStringLiteral("out"))};
    window->command(QStringLiteral("mnuFileCopy"))->trigger();
    // Polled, since the copy runs as a job and finishes after trigger returns.
    PW_TRY_EXPECT(QFile::exists(dir.filePath(QStringLiteral("out/a.txt"))));
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("out/a.txt"))), "A");

    select(QStringLiteral("b.doc"));
    window->command(QStringLiteral("mnuToolsExtNameInfo"))->trigger();
    // The lookup window is found by object name as a child of the main window, which is the host's
    // window.
    auto* lookup = window->findChild<tools::ExtensionLookupWindow*>(QStringLiteral("frmOLTFileExtName"));
    ASSERT_NE(lookup, nullptr);
    // b.doc is the selected file, so the query must carry its extension doc.
    EXPECT_TRUE(lookup->lastQuery().toString().contains(QStringLiteral("doc")));

    window->command(QStringLiteral("mnuFileNameEncoding"))->trigger();
    // The converter only needs to exist and be shown. No names are converted here.
    auto* converter = window->findChild<rename::NameEncodingWindow*>();
    ASSERT_NE(converter, nullptr);
    EXPECT_TRUE(converter->isVisible());
}

} // namespace
} // namespace pw
