/*
 * Builds the fixture's installation under the scratch folder, opens the main window on the session
 * and reads the logs back for assertions.
 */
#include "mainwindowfixture.h"

#include "support/testfiles.h"

#include <QDir>

namespace pw::testing {

// Both Installation arguments are the same inst folder. dir is declared before session, so it
// already exists when its path is taken here.
MainWindowFixture::MainWindowFixture(const common::CodePage& codePage)
    : session(core::Installation(dir.filePath(QStringLiteral("inst")), dir.filePath(QStringLiteral("inst"))),
              codePage) {
    EXPECT_TRUE(dir.isValid());
    makeFolders({"inst/Config", "inst/Log", "inst/Temp"});
}

void MainWindowFixture::makeFolders(std::initializer_list<const char*> folders) const {
    for (const char* folder : folders)
        EXPECT_TRUE(QDir(dir.path()).mkpath(QString::fromUtf8(folder))) << folder;
}

void MainWindowFixture::openWindow(platform::FileSystem* fileSystem, core::ProgressBox* progressBox) {
    window = std::make_unique<browser::MainWindow>(session, prompts, shell);
    // Settings are applied last, so the list refresh they trigger already goes through the lent
    // file system and progress box.
    session.setMainWindow(window.get());
    if (fileSystem)
        window->setFileSystem(fileSystem);
    if (progressBox)
        window->setProgressBox(progressBox);
    window->applySettings(core::ApplySettingsMode::RefreshLists);
}

QStringList MainWindowFixture::fileLog() const {
    // The log is read with the session's code page, the one the fixture was built with.
    return logMessages(session.log().fileLogPath(), session.codePage());
}

QStringList MainWindowFixture::softwareLog() const {
    return logMessages(session.log().softwareLogPath(), session.codePage());
}

} // namespace pw::testing
