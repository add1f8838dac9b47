// Importing a keyword file of 100,000 lines through the preferences dialog, as a ratio to
// reading the same file line by line in the same run; then ten times the lines, to show
// the import grows linearly. Runs offscreen.
//   prefs_bench [LINES]
#include "core/appsession.h"
#include "core/mainwindowaccess.h"
#include "prefs/ui/optionswindow.h"
#include "support/benchsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using pw::bench::bestMs;

namespace {

// Picks the file and answers every message with OK.
class FilePrompts : public pw::common::UserPrompts {
public:
    QString file;
    pw::common::MessageAnswer message(const QString&, const QString&, pw::common::MessageIcon,
                                      pw::common::MessageButtons) override {
        return pw::common::MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString openFileName(const pw::common::FileDialogRequest&) override { return file; }
    QString saveFileName(const pw::common::FileDialogRequest&) override { return {}; }
    QString chooseFolder(const QString&) override { return {}; }
    void setClipboardText(const QString&) override {}
};

class NoShell : public pw::common::Shell {
public:
    bool openDocument(const QString&) override { return false; }
    bool startProcess(const QString&, const QStringList&, const QString&, QString*) override { return false; }
    bool showProperties(const QString&) override { return false; }
};

class NoMainWindow : public pw::core::MainWindowAccess {
public:
    QString currentFilePath() const override { return {}; }
    QPointF windowPositionTwips() const override { return {}; }
    bool isWindowInFront() const override { return false; }
    void applySettings(pw::core::ApplySettingsMode) override {}
    QString openFolder() const override { return {}; }
    bool goToFolder(const QString&) override { return false; }
    void locateFile(const QString&) override {}
};

// Writes the keyword file in CRLF lines: when i % 3 is nonzero the line ends in ".exe" (i=1 gives
// "keyword-1.exe"); every third line, from i=0, instead gets a non-ASCII suffix and ".scr", so the
// import also meets multi-byte UTF-8.
void writeKeywords(const QString& path, int lines) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int i = 0; i < lines; ++i) {
        chunk += "keyword-" + QByteArray::number(i) + (i % 3 ? ".exe" : "-病毒.scr") + "\r\n";
        // Flushes once the buffer passes 1 MiB (1 << 20 bytes), so the ten-times run does not hold
        // the whole file in memory; the last partial chunk is written after the loop.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

// The baseline: the same file read line by line into strings.
qsizetype readLines(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QStringList lines;
    // Each string keeps its line ending; only the count of lines is returned.
    while (!file.atEnd())
        lines.append(QString::fromUtf8(file.readLine()));
    return lines.size();
}

} // namespace

int main(int argc, char* argv[]) {
    // The platform plugin is chosen when QApplication is built, so the variable must be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // LINES defaults to 100,000; atoi gives 0 for text that is not a number.
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;

    // The folder lies under the current directory and is removed with its contents when dir goes
    // out of scope at the end of main.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    QDir().mkpath(dir.filePath(QStringLiteral("Config")));
    QDir().mkpath(dir.filePath(QStringLiteral("Log")));
    // Both installation paths point at the temporary folder, whose Config and Log subfolders are
    // made just before.
    pw::core::AppSession session(pw::core::Installation(dir.path(), dir.path()),
                                 pw::common::CodePage::utf8());
    FilePrompts prompts;
    NoShell shell;
    NoMainWindow mainWindow;
    pw::prefs::OptionsWindow options(session, prompts, shell, mainWindow);
    options.selectPage(pw::prefs::OptionsPage::FileScan);
    options.show();
    QAction* import = options.findChild<QAction*>(QStringLiteral("mnuFileScanImport"));

    // Writes k<count>.lst and points the prompts at it, so the import's file chooser returns this
    // file. The baseline is timed first. Each import round empties the session's scan list inside
    // the timed part, so every round imports into an empty list and the clearing is counted too.
    auto measure = [&](int count, double* baseline) {
        prompts.file = dir.filePath(QStringLiteral("k%1.lst").arg(count));
        writeKeywords(prompts.file, count);
        *baseline = bestMs([&] { readLines(prompts.file); });
        return bestMs([&] {
            session.fileScanList().setStringList({});
            import->trigger();
            // Runs pending events, so work the import queues is timed with it.
            QApplication::processEvents();
        });
    };
    double small = 0;
    const double importSmall = measure(lines, &small);
    std::printf("import %d lines: %.1f ms, line-by-line read %.1f ms, ratio %.2f\n", lines, importSmall,
                small, importSmall / small);
    double large = 0;
    // With ten times the lines, linear growth makes importLarge / importSmall near 10: for
    // example, 12 ms then 120 ms.
    const double importLarge = measure(lines * 10, &large);
    std::printf(
        "import %d lines: %.1f ms, ratio to the read %.2f; ten times the lines took %.1f times as long\n",
        lines * 10, importLarge, importLarge / large, importLarge / importSmall);
    // The list is emptied before every round, so after the last import it should hold exactly
    // lines * 10 rows (1,000,000 by default); any other count makes the exit status 1.
    return session.fileScanList().rowCount() == lines * 10 ? 0 : 1;
}
