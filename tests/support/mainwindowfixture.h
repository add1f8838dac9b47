#pragma once

#include "browser/ui/mainwindow.h"
#include "core/appsession.h"
#include "support/recordingshell.h"
#include "support/scriptedprompts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace pw::testing {

// The main window of an installation in a scratch folder ("inst" holds its Config, Log and
// Temp folders), with scripted prompts and a shell that records. A test sets up the session
// and its files, then opens the window. The window goes in TearDown, before the file system
// or progress box a test lent it: a test's own TearDown calls this one last.
class MainWindowFixture : public ::testing::Test {
protected:
    explicit MainWindowFixture(const common::CodePage& codePage = common::CodePage::utf8());

    // Folders below the scratch folder, such as "files/sub".
    void makeFolders(std::initializer_list<const char*> folders) const;
    // The window on the session as the test has set it up, its settings applied, with the
    // file system and progress box given in place of the real ones.
    void openWindow(platform::FileSystem* fileSystem = nullptr, core::ProgressBox* progressBox = nullptr);
    void TearDown() override { window.reset(); }

    // The messages of the session's logs, without their "[date time] " prefix.
    QStringList fileLog() const;
    QStringList softwareLog() const;

    QTemporaryDir dir;
    core::AppSession session;
    ScriptedPrompts prompts;
    RecordingShell shell;
    std::unique_ptr<browser::MainWindow> window;
};

} // namespace pw::testing
