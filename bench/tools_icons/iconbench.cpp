// The first page of icons from a 100 MB library of 2,000 icons, as a ratio to reading the
// whole file with cat (warm cache) in the same run. Runs offscreen.
//   tools_icons_bench [GROUPS] [MEGABYTES]
#include "common/prompts.h"
#include "core/progressbox.h"
#include "iconfixtures.h"
#include "support/benchsupport.h"
#include "tools/icons/ui/geticonwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using pw::bench::bestMs;

namespace {

// Answers every message with Ok and returns empty results from every other prompt, so the window
// never waits for a person.
class SilentPrompts : public pw::common::UserPrompts {
public:
    pw::common::MessageAnswer message(const QString&, const QString&, pw::common::MessageIcon,
                                      pw::common::MessageButtons) override {
        return pw::common::MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString openFileName(const pw::common::FileDialogRequest&) override { return {}; }
    QString saveFileName(const pw::common::FileDialogRequest&) override { return {}; }
    QString chooseFolder(const QString&) override { return {}; }
    void setClipboardText(const QString&) override {}
};

// A progress box that shows nothing and always reports that it is not shown.
class SilentBox : public pw::core::ProgressBox {
public:
    void show(const QString&, const QString&, bool, int) override {}
    void setText(const QString&) override {}
    void close() override {}
    bool isShown() const override { return false; }
};

} // namespace

int main(int argc, char* argv[]) {
    // Set before QApplication is built, so the offscreen platform is chosen and no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int groups = argc > 1 ? std::atoi(argv[1]) : 2000;
    const qint64 megabytes = argc > 2 ? std::atoll(argv[2]) : 100;

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("big.dll"));
    // Padding per group sets the file's size: 100 MiB spread over 2000 groups gives 52428 bytes
    // each.
    const qint64 padding = megabytes * 1024 * 1024 / groups;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(pw::testing::peFile(pw::testing::iconGroups(groups), false, padding)) <= 0)
            return 1;
    }
    const qint64 size = QFileInfo(path).size();

    auto cat = [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("cat"), {path});
        process.waitForFinished(-1);
    };
    // The first run is left untimed, so every timed run reads from the cache.
    cat(); // warm the cache
    const double catMs = bestMs(cat);

    SilentPrompts prompts;
    SilentBox box;
    int count = 0;
    // Each round builds and destroys a whole window, and only that is timed; count keeps the value
    // from the last round.
    const double pageMs = bestMs([&] {
        pw::tools::GetIconWindow window(prompts, box, path);
        count = window.iconCount();
    });
    std::printf("icons: %d groups in %.1f MB\n", count, size / 1048576.0);
    std::printf("cat whole file:        %8.2f ms (baseline)\n", catMs);
    std::printf("first page drawn:      %8.2f ms  ratio %.3f (target <= 0.25)\n", pageMs, pageMs / catMs);
    return 0;
}
