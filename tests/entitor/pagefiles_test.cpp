#include "common/systemerrors.h"
#include "pagefiles.h"
#include "support/bytenames.h"
#include "support/documentcases.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(PreviewFilePath, UsesTheMainProgramsTempByItsRule) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("inst/Tools/Entitor"));
    qputenv("XDG_CACHE_HOME", root.filePath("cache").toLocal8Bit());
    EXPECT_EQ(entitor::previewFilePath(root.filePath("inst/Tools/Entitor")),
              root.filePath("cache/pathwick/ASCII.htm"))
        << "an installed copy never writes where it is installed";
    writeAll(root.filePath("inst/portable"), {});
    EXPECT_EQ(entitor::previewFilePath(root.filePath("inst/Tools/Entitor")),
              root.filePath("inst/Temp/ASCII.htm"))
        << "a portable one keeps its Temp";
    qunsetenv("XDG_CACHE_HOME");
}

TEST(WithDefaultSuffix, AddsHtmOnlyToNamesWithoutExtension) {
    const struct {
        QString path;
        QString expected;
    } cases[] = {
        {"/t/page", "/t/page.htm"},
        {"/t/page.html", "/t/page.html"},
        {"/t/page.txt", "/t/page.txt"},
        {"/t/a.b/page", "/t/a.b/page.htm"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entitor::withDefaultSuffix(c.path, "htm"), c.expected) << c.path.toStdString();
}

TEST(WritePage, ReplacesFileWithTextAndCrLfInCodePage) {
    QTemporaryDir root;
    const QString path = root.filePath("page.htm");
    writeAll(path, QByteArray(100, 'x'));
    EXPECT_EQ(entitor::writePage(path, QStringLiteral("&#65;中"), pw::common::CodePage("GBK")), QString());
    EXPECT_EQ(readAll(path), QByteArray("&#65;\xd6\xd0\r\n"));
}

TEST(WritePage, ReportsTheSystemReason) {
    QTemporaryDir root;
    const QString reason =
        entitor::writePage(root.filePath("no/such/dir/page.htm"), "x", pw::common::CodePage::utf8());
    EXPECT_TRUE(reason.contains(pw::common::systemErrorText(ENOENT))) << reason.toStdString();
}

// The page may be written where its folder takes no new file but the file may be replaced.
TEST(WritePage, WritesInPlaceWhereTheFolderTakesNoNewFile) {
    class ClosedFolder : public pw::common::WriteSteps {
        int createFile(const QString&) override {
            errno = EACCES;
            return -1;
        }
        QString replaceWithFinished(const QString&, const QString&) override {
            return "no hidden file to move";
        }
    } closedFolder;
    QTemporaryDir root;
    const QString path = root.filePath("page.htm");
    writeAll(path, QByteArray(100, 'x'));
    EXPECT_EQ(entitor::writePage(path, "new", pw::common::CodePage::utf8(), closedFolder), QString());
    EXPECT_EQ(readAll(path), QByteArray("new\r\n"));
}

TEST(ReadTextFile, DecodesOrReportsMissingFile) {
    QTemporaryDir root;
    const QString path = root.filePath("a.txt");
    writeAll(path, "\xd6\xd0\r\n");
    EXPECT_EQ(entitor::readTextFile(path, pw::common::CodePage("GBK")),
              std::optional<QString>(QStringLiteral("中\r\n")));
    EXPECT_EQ(entitor::readTextFile(root.filePath("missing.txt"), pw::common::CodePage("GBK")), std::nullopt);
}

// A page saved under a GBK-era name is read by its exact bytes; a pipe under a name is
// refused instead of waiting for a writer that never comes.
TEST(ReadDocument, ReadsANameThatIsNotUtf8AndRefusesAPipe) {
    pw::testing::ByteTempDir root;
    const QByteArray gbkPath = pw::testing::bytePath(root.path(), pw::testing::gbkName());
    ASSERT_TRUE(pw::testing::writeByteFile(gbkPath, "\xd6\xd0\r\n"));
    EXPECT_EQ(entitor::readTextFile(pw::common::nameFromBytes(gbkPath), pw::common::CodePage("GBK")),
              std::optional<QString>(QStringLiteral("中\r\n")));

    const QByteArray pipePath = pw::testing::bytePath(root.path(), "pipe.txt");
    ASSERT_EQ(::mkfifo(pipePath.constData(), 0644), 0);
    EXPECT_EQ(entitor::readDocument(pw::common::nameFromBytes(pipePath), pw::common::CodePage::utf8()),
              std::nullopt);
}

TEST(ReadDocument, ReadsEachDocumentInItsEncodingOrTheOneChosen) {
    QTemporaryDir root;
    const QString path = root.filePath("doc.txt");
    for (const pw::testing::DocumentCase& c : pw::testing::documentCases()) {
        SCOPED_TRACE(c.name);
        writeAll(path, c.bytes);
        const std::optional<pw::common::CodePage> chosen =
            c.chosen ? std::optional(pw::common::CodePage(c.chosen)) : std::nullopt;
        const auto document = entitor::readDocument(path, pw::common::CodePage(c.locale), chosen);
        ASSERT_TRUE(document.has_value());
        EXPECT_EQ(document->text, c.text);
        EXPECT_EQ(document->encoding.name(), QByteArray(c.encoding));
    }
}

} // namespace
