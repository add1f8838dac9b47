// Moving the current file through 1,000 files of mixed types (text, pictures, web pages)
// with the preview tab showing. Every turn of the event loop is timed: the step itself and
// each arriving text or picture. The baseline is the same walk done the blocking way, reading
// each text in full and decoding each picture at its own size on the window's thread.
//   viewer_preview_bench [--shots FOLDER] [--no-walk]
#include "browser/ui/mainwindow.h"
#include "core/appsession.h"
#include "support/benchprompts.h"
#include "viewer/ui/playerwindow.h"
#include "viewer/ui/previewpanel.h"
#include "viewer/ui/viewercommands.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

using namespace pw;

namespace {

// Starts nothing: the walk must not open players or documents.
class QuietShell : public common::Shell {
public:
    // Each override does nothing and reports success, so any document, process or properties
    // request made while the walk moves the current file counts as done.
    bool openDocument(const QString&) override { return true; }
    bool startProcess(const QString&, const QStringList&, const QString&, QString*) override { return true; }
    bool showProperties(const QString&) override { return true; }
};

// A failed open or a short write is only reported on stderr, and generation goes on, so a file can
// be missing or partly written.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// 1,000 files: texts (a few of 20 MiB), photographs, two huge pictures, damaged pictures,
// binary files named .txt, web pages, and files no viewer takes.
void makeFolder(const QString& folder) {
    QDir().mkpath(folder);
    // There are 40 stripes of 75 px, which cover the 3000 px width exactly, with hues stepping by
    // 9 from 0 to 351. This gives the JPEG real content to encode.
    QImage photo(3000, 2000, QImage::Format_RGB32);
    QPainter painter(&photo);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(i * 75, 0, 75, 2000, QColor::fromHsv(i * 9, 200, 220));
    painter.end();
    photo.save(folder + QStringLiteral("/photo000.jpg"), "JPEG", 85);
    // The encoded photo is read back once, so each later photo is a byte copy and not a new
    // encode.
    const QByteArray jpeg = [&] {
        QFile f(folder + QStringLiteral("/photo000.jpg"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // At 8000×6000, about 48 million pixels, these two are the largest decodes in the folder. One
    // is saved as JPEG and one as PNG.
    QImage huge(8000, 6000, QImage::Format_RGB32);
    huge.fill(Qt::darkCyan);
    huge.save(folder + QStringLiteral("/huge0.jpg"), "JPEG", 80);
    huge.save(folder + QStringLiteral("/huge1.png"), "PNG");

    // The line holds multibyte UTF-8 text, so a text that is read must be decoded and not just
    // copied.
    QByteArray line = "一行日志 a line of a log file that goes on for a while, 0123456789\n";
    QByteArray small;
    while (small.size() < 4096)
        small += line;
    QByteArray large;
    // 20 << 20 is 20 MiB. The loop stops at the first whole line past that size.
    large.reserve(20 << 20);
    while (large.size() < (20 << 20))
        large += line;
    QByteArray binary(64 * 1024, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) & 0xFF);
    const QByteArray page = "<html><body><h1>页面</h1><p>" + QByteArray(2000, 'x') + "</p></body></html>";

    // The count starts at 3 because photo000.jpg, huge0.jpg and huge1.png already exist, so the
    // loop adds 997 files to reach 1000.
    int made = 3;
    for (int i = 1; made < 1000; ++i, ++made) {
        const QString n = QString::number(i).rightJustified(3, QLatin1Char('0'));
        // i % 10 picks the kind. Three in ten are texts and three are photos, then one each of web
        // page, damaged picture, binary file named .txt, and a .doc that no file type lists.
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
            // Only multiples of 97 whose last digit is 0 to 2 get the 20 MiB text. Up to 997 these
            // are 291, 582 and 970, so three large texts. A multiple such as 97 itself ends in 7
            // and becomes a damaged picture.
            writeFile(folder + QStringLiteral("/text%1.txt").arg(n), i % 97 == 0 ? large : small);
            break;
        case 3:
        case 4:
        case 5:
            writeFile(folder + QStringLiteral("/photo%1.jpg").arg(n), jpeg);
            break;
        case 6:
            writeFile(folder + QStringLiteral("/page%1.html").arg(n), page);
            break;
        case 7:
            // The file keeps the first third of a valid JPEG and then 500 non-image bytes, so the
            // header reads but the image data is cut off.
            writeFile(folder + QStringLiteral("/damaged%1.jpg").arg(n),
                      jpeg.left(jpeg.size() / 3) + binary.left(500));
            break;
        case 8:
            writeFile(folder + QStringLiteral("/binary%1.txt").arg(n), binary);
            break;
        default:
            writeFile(folder + QStringLiteral("/other%1.doc").arg(n), small);
            break;
        }
    }
}

// The window thread's own processor time in ms: on a machine shared with builds the wall
// clock also counts the time other processes held the processor.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds of this thread's processor time are both turned into milliseconds.
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// This holds the most processor time any single pumpFor turn took. It is shared across every call,
// so main resets it before the part it wants to measure.
double g_worstTurnCpu = 0;

// Runs pending events one turn at a time for a while; returns the longest turn in ms.
double pumpFor(int ms) {
    // With no events pending, processEvents returns at once, so the loop keeps polling until the
    // time is up. The wall time of the longest turn is returned, and its processor time goes to
    // g_worstTurnCpu.
    double worst = 0;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < ms) {
        QElapsedTimer turn;
        turn.start();
        const double cpu = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        g_worstTurnCpu = std::max(g_worstTurnCpu, threadCpuMs() - cpu);
        worst = std::max(worst, turn.nsecsElapsed() / 1e6);
    }
    return worst;
}

} // namespace

int main(int argc, char* argv[]) {
    // Both are set before the QApplication is created, because Qt picks its platform plugin at
    // that point. Offscreen lets the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype shotsAt = args.indexOf(QStringLiteral("--shots"));
    // Index 0 is the program name, and a following argument is required. Otherwise shots stays
    // empty and no screenshots are taken.
    const QString shots = shotsAt > 0 && shotsAt + 1 < args.size() ? args.at(shotsAt + 1) : QString();

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/previewbench-XXXXXX"));
    // The Installation below is given this one inst folder for both of its paths, and these
    // subfolders are created in it first.
    for (const char* sub : {"inst/Config", "inst/Log", "inst/Temp"})
        QDir(dir.path()).mkpath(QString::fromLatin1(sub));
    const QString folder = dir.filePath(QStringLiteral("mixed"));
    makeFolder(folder);

    core::AppSession session(
        core::Installation(dir.filePath(QStringLiteral("inst")), dir.filePath(QStringLiteral("inst"))),
        common::CodePage::utf8());
    session.config() = core::AppConfig::defaults();
    // These are four groups of extensions: text, pictures, sound and video, and web pages. .doc is
    // in none of them.
    session.config().FileTypes = {QStringLiteral("txt;ini;inf;log"), QStringLiteral("jpg;jpeg;gif;bmp;png"),
                                  QStringLiteral("mp3;wav;avi"), QStringLiteral("htm;html")};
    // Any question the window asks during the run is answered with Cancel.
    bench::FixedPrompts prompts(common::MessageAnswer::Cancel);
    QuietShell shell;
    browser::MainWindow window(session, prompts, shell);
    session.setMainWindow(&window);
    window.applySettings(core::ApplySettingsMode::RefreshLists);
    viewer::ViewerCommands* viewer = viewer::installViewerCommands(window);
    window.resize(1100, 720);
    window.show();
    window.goToFolder(folder);
    // Index 2 of this tab set is made current so the preview tab shows during the walk.
    window.findChild<QTabWidget*>(QStringLiteral("tbsFileFun"))->setCurrentIndex(2);
    browser::FolderBrowser& browser = window.browser();
    const int count = browser.files().count();

    // The browser engine starts once, on the first page; that start is reported apart.
    int firstPage = 0;
    // If the folder has no .html file, firstPage ends at count.
    while (firstPage < count && !browser.files().name(firstPage).endsWith(QLatin1String(".html")))
        ++firstPage;
    QElapsedTimer engine;
    engine.start();
    // Only the call that selects the first page is timed. The following second of events is pumped
    // untimed, so the engine's start-up work does not count against the walk.
    browser.setCurrentRow(firstPage);
    const double engineStartMs = engine.nsecsElapsed() / 1e6;
    pumpFor(1000);

    const bool walkIt = !args.contains(QStringLiteral("--no-walk"));
    // The walk: one step every 30 ms, as a held arrow key moves.
    double worstStep = 0;
    double worstStepCpu = 0;
    // This drops the processor time of the warm-up turns above.
    g_worstTurnCpu = 0;
    double worstTurn = 0;
    std::vector<std::pair<double, QString>> slowest;
    QString worstName;
    QElapsedTimer walk;
    walk.start();
    // With --no-walk both this loop and the baseline loop are skipped. Each step times
    // setCurrentRow in wall and processor time, then pumps 30 ms of events. The file's entry in
    // slowest is the larger of the step and its worst following turn.
    for (int row = 0; walkIt && row < count; ++row) {
        QElapsedTimer step;
        step.start();
        const double cpu = threadCpuMs();
        browser.setCurrentRow(row);
        worstStepCpu = std::max(worstStepCpu, threadCpuMs() - cpu);
        const double ms = step.nsecsElapsed() / 1e6;
        if (ms > worstStep) {
            worstStep = ms;
            worstName = browser.files().name(row);
        }
        const double turn = pumpFor(30);
        worstTurn = std::max(worstTurn, turn);
        slowest.emplace_back(std::max(ms, turn), browser.files().name(row));
    }
    const double walkMs = walk.nsecsElapsed() / 1e6;
    // Let the last loads land, timing those turns too.
    worstTurn = std::max(worstTurn, pumpFor(2000));

    // The blocking way over the same files.
    double worstBlocking = 0;
    QString worstBlockingName;
    // The baseline reads each .txt in full and decodes it as UTF-8, and decodes each .jpg or .png
    // at full size. Web pages and .doc files cost nothing here.
    for (int row = 0; walkIt && row < count; ++row) {
        const QString path = browser.pathOf(row);
        QElapsedTimer step;
        step.start();
        if (path.endsWith(QLatin1String(".txt"))) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QString text = QString::fromUtf8(file.readAll());
                (void)text.size();
            }
        } else if (path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".png"))) {
            QImageReader reader(path);
            // A limit of 0 turns off QImageReader's allocation limit, so the 8000×6000 pictures
            // are decoded too.
            reader.setAllocationLimit(0);
            const QImage image = reader.read();
            (void)image.width();
        }
        const double ms = step.nsecsElapsed() / 1e6;
        if (ms > worstBlocking) {
            worstBlocking = ms;
            worstBlockingName = browser.files().name(row);
        }
    }

    // The result is measured against a 50 ms budget. For example, a worst of 75 ms prints 1.50.
    const double worst = std::max(worstStep, worstTurn);
    // Sorting in descending order makes the first six entries the slowest, and all[size / 2] the
    // median. For 1000 steps that is index 500.
    std::sort(slowest.begin(), slowest.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<double> all;
    for (const auto& s : slowest)
        all.push_back(s.first);
    std::printf("slowest steps:");
    for (size_t i = 0; i < std::min<size_t>(6, slowest.size()); ++i)
        std::printf(" %.1f ms (%s)", slowest[i].first, qPrintable(slowest[i].second));
    std::printf("\nsteps over 50 ms: %d of %d; median step %.1f ms\n",
                int(std::count_if(all.begin(), all.end(), [](double v) { return v > 50; })), int(all.size()),
                all.empty() ? 0.0 : all[all.size() / 2]);
    std::printf("files walked: %d (one step every 30 ms, %.0f ms in all)\n", count, walkMs);
    std::printf("worst step: %.1f ms (%s); worst later turn of the event loop: %.1f ms\n", worstStep,
                qPrintable(worstName), worstTurn);
    std::printf("worst of both against the 50 ms budget: %.2f\n", worst / 50.0);
    const double worstCpu = std::max(worstStepCpu, g_worstTurnCpu);
    std::printf("window thread's own processor time: worst step %.1f ms, worst turn %.1f ms; against the "
                "budget: %.2f\n",
                worstStepCpu, g_worstTurnCpu, worstCpu / 50.0);
    std::printf("baseline, reading and decoding in full on the window's thread: worst %.1f ms (%s)\n",
                worstBlocking, qPrintable(worstBlockingName));
    std::printf("worst turn / baseline worst: %.3f\n", worst / worstBlocking);
    std::printf("browser engine start on the first web page (once per run): %.1f ms\n", engineStartMs);

    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QWidget* page = window.panelPage(QStringLiteral("FileFun2"));
        const auto showAndGrab = [&](const QString& name, const QString& file) {
            // When selectNamesIgnoringCase reports a match, the row used is the first whose name
            // equals name exactly, or 0 if none does. Otherwise row 0 is used.
            browser.setCurrentRow(browser.selectNamesIgnoringCase(name) ? [&] {
                for (int r = 0; r < count; ++r)
                    if (browser.files().name(r) == name)
                        return r;
                return 0;
            }() : 0);
            // Events are pumped for 1.5 s so the preview's text or picture can arrive before the
            // panel and the whole window are grabbed.
            pumpFor(1500);
            page->grab().save(shots + QLatin1Char('/') + file);
            window.grab().save(shots + QStringLiteral("/window-") + file);
        };
        showAndGrab(QStringLiteral("photo004.jpg"), QStringLiteral("preview-picture.png"));
        showAndGrab(QStringLiteral("text001.txt"), QStringLiteral("preview-text.png"));
        // One second of a 440 Hz tone as a plain WAV file.
        QByteArray wav;
        // Writes the lowest bytes of v first, which is the little-endian order that WAV fields
        // use.
        const auto le = [&wav](quint32 v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wav.append(char((v >> (8 * i)) & 0xFF));
        };
        const int rate = 22050;
        wav += "RIFF";
        // The RIFF size is 36 header bytes plus the data, which is one second of 16-bit mono
        // samples: 22050 × 2 = 44100 bytes.
        le(36 + rate * 2, 4);
        wav += "WAVEfmt ";
        // The fmt chunk is 16 bytes long: PCM (1), one channel, 22050 Hz, a byte rate of 44100, a
        // block of 2 bytes and 16 bits per sample.
        le(16, 4), le(1, 2), le(1, 2), le(rate, 4), le(rate * 2, 4), le(2, 2), le(16, 2);
        wav += "data";
        le(rate * 2, 4);
        for (int i = 0; i < rate; ++i)
            le(quint32(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate))) & 0xFFFF, 2);
        writeFile(folder + QStringLiteral("/song.wav"), wav);
        // The list is refreshed so the new song.wav has a row before it is selected.
        window.refreshLists();
        showAndGrab(QStringLiteral("song.wav"), QStringLiteral("preview-media.png"));
        viewer->play(0);
        pumpFor(1500);
        // The player is grabbed only if play created one.
        if (viewer->player())
            viewer->player()->grab().save(shots + QStringLiteral("/player.png"));
        std::printf("screenshots in %s\n", qPrintable(shots));
    }
    return 0;
}
