// The window's side of the file commands for the benchmarks: no box is drawn, every question
// gets OK and the folder chooser the set folder, and the log goes to a folder of the bench's.
#pragma once

#include "benchprompts.h"
#include "common/codepage.h"
#include "core/appconfig.h"
#include "core/jobs/job.h"
#include "core/logwriter.h"
#include "core/progressbox.h"
#include "fileops/filecommands.h"

#include <QMimeData>

#include <memory>

namespace pw::bench {

class SilentBox : public core::ProgressBox {
public:
    void show(const QString&, const QString&, bool, int) override { m_shown = true; }
    void setText(const QString&) override { ++updates; }
    void close() override { m_shown = false; }
    bool isShown() const override { return m_shown; }
    int updates = 0;

private:
    bool m_shown = false;
};

class BenchHost : public fileops::FileOpsHost {
public:
    // writeLog: the file log is written, as a user who keeps it on has it.
    explicit BenchHost(const QString& logFolder, bool writeLog = false)
        : m_log(logFolder, m_codePage, m_config) {
        if (writeLog)
            m_config.WriteLog = core::kTrue;
    }
    common::UserPrompts& prompts() override { return answers; }
    core::ProgressBox& progressBox() override { return box; }
    const core::LogWriter& log() override { return m_log; }
    platform::FileSystem& fileSystem() override { return platform::systemFileSystem(); }
    QString scratchFilePath() override { return scratch; }
    QStringList selectedPaths() override { return selected; }
    QString openFolder() override { return open; }
    QString highlightedFolder() override { return highlighted; }
    void goUp() override {}
    void reopenOpenFolder() override {}
    void refreshLists() override {}
    core::JobQueue& jobs() override { return queue; }
    void setClipboardData(std::unique_ptr<QMimeData> data) override { clipboard = std::move(data); }
    const QMimeData* clipboardData() override { return clipboard.get(); }
    void clearClipboard() override { clipboard.reset(); }

    FixedPrompts answers;
    core::JobQueue queue;
    std::unique_ptr<QMimeData> clipboard;
    SilentBox box;
    QString scratch, open, highlighted;
    QStringList selected;

private:
    // The log writer keeps references to these: they live as long as it does.
    common::CodePage m_codePage = common::CodePage::utf8();
    core::AppConfig m_config;
    core::LogWriter m_log;
};

} // namespace pw::bench
