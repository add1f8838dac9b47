// Folder size and list-file loading on large inputs, each as a ratio to a plain baseline
// measured in the same run over the same data; and the settings load with a planted 100 MB
// ShellList.lst as a ratio to the same load with a 10 MB one (a load that grows with the
// file would give 10).
#include "common/codepage.h"
#include "core/appsession.h"
#include "core/listfiles.h"
#include "core/platform/filesystem.h"
#include "support/benchsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

using pw::bench::bestMs;

int main() {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const QString tree = dir.filePath(QStringLiteral("tree"));
    constexpr int kFolders = 200;
    // 200 folders of 500 files make 100,000 files.
    constexpr int kFilesPerFolder = 500;
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = tree + QStringLiteral("/d%1").arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            QFile file(folder + QStringLiteral("/f%1.txt").arg(i));
            file.open(QIODevice::WriteOnly);
            // Sizes cycle from 0 to 6 bytes. Each folder holds 71 full cycles of 21 bytes plus
            // files of 0, 1 and 2 bytes, which is 1,494 bytes. Over 200 folders that is 298,800
            // bytes, the total both measures must agree on.
            file.write(QByteArray(i % 7, 'x'));
        }
    }

    qint64 ours = 0;
    qint64 baseline = 0;
    const double oursMs = bestMs([&] { ours = pw::platform::systemFileSystem().folderSize(tree); });
    const double baseMs = bestMs([&] {
        // The total is reset inside the lambda so each timed run starts from zero.
        baseline = 0;
        namespace fs = std::filesystem;
        for (const auto& entry : fs::recursive_directory_iterator(tree.toStdString())) {
            // The error_code form does not throw, and folders fail the test. So only file bytes
            // are summed, the same total folderSize must give.
            std::error_code error;
            if (entry.is_regular_file(error))
                baseline += static_cast<qint64>(entry.file_size());
        }
    });
    std::printf(
        "folder size, %d files: %.1f ms, baseline recursive_directory_iterator %.1f ms, ratio %.2f%s\n",
        kFolders * kFilesPerFolder, oursMs, baseMs, oursMs / baseMs, ours == baseline ? "" : " (MISMATCH)");

    // The same GBK code page writes and reads the list, so the count check covers a full round
    // trip.
    const pw::common::CodePage gbk("GBK");
    QStringList entries;
    for (int i = 0; i < 100000; ++i)
        entries << QString::fromUtf8("/home/用户/文件夹%1").arg(i);
    const QString listPath = dir.filePath(QStringLiteral("Folder.lst"));
    {
        QFile out(listPath);
        out.open(QIODevice::WriteOnly);
        out.write(pw::core::serializeTextList(entries, gbk));
    }
    qsizetype count = 0;
    const double listMs = bestMs([&] {
        QFile in(listPath);
        in.open(QIODevice::ReadOnly);
        count = pw::core::readTextListFile(in, gbk).size();
    });
    // The baseline decodes the whole file and splits on CRLF, with no further work per line.
    const double plainMs = bestMs([&] {
        QFile in(listPath);
        in.open(QIODevice::ReadOnly);
        (void)gbk.decode(in.readAll()).split(QStringLiteral("\r\n"));
    });
    std::printf("list file, 100000 entries: %.1f ms, baseline read-all+decode+split %.1f ms, ratio %.2f%s\n",
                listMs, plainMs, listMs / plainMs, count == entries.size() ? "" : " (MISMATCH)");

    // Installations alike but for the command history: 200 commands, 10 MB or 100 MB of them.
    const auto installation = [&](const char* name, qint64 shellBytes) {
        const QString root = dir.filePath(QString::fromLatin1(name));
        const pw::core::Installation inst(root, root);
        QDir().mkpath(inst.configFolder());
        QDir().mkpath(inst.logFolder());
        // With its CRLF the line is 62 bytes, so 200 * 62 below is exactly 200 commands.
        const QByteArray line =
            QByteArray("ls -la /home/user/some/folder/with/a/long/name > listing.txt") + "\r\n";
        QFile shell(inst.configPath(QStringLiteral("ShellList.lst")));
        shell.open(QIODevice::WriteOnly);
        // The block is 16,384 lines, or 1,015,808 bytes.
        const QByteArray block = line.repeated(16384);
        // The last write is cut to the bytes still owed. For 10 MB that is 10 full blocks, then
        // 327,680 bytes, so the file ends partway through a line.
        for (qint64 written = 0; written < shellBytes;
             written += shell.write(block.left(shellBytes - written)))
            ;
        return inst;
    };
    const pw::core::Installation usual = installation("usual", 200 * 62);
    const pw::core::Installation tenMb = installation("ten", 10LL << 20);
    const pw::core::Installation planted = installation("planted", 100LL << 20);
    const auto load = [&](const pw::core::Installation& inst) {
        // A new session for every load, so no timed run reuses settings read before.
        pw::core::AppSession session(inst, gbk);
        session.loadSettings();
    };
    const double usualMs = bestMs([&] { load(usual); });
    // The 10 MB and 100 MB loads are timed as a pair, and their ratio is the figure checked
    // against 1.5.
    const auto [tenMs, plantedMs] = pw::bench::pairedBestMs([&] { load(tenMb); }, [&] { load(planted); });
    std::printf("settings load: 200 commands %.1f ms; ShellList.lst of 10 MB %.1f ms, of 100 MB %.1f ms, "
                "ratio %.2f (target <= 1.5); peak %ld MB\n",
                usualMs, tenMs, plantedMs, plantedMs / tenMs, pw::bench::peakRssMb());
    return 0;
}
