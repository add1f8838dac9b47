/*
 * Checks the keyword-list functions on files in a temporary folder. importKeywordFile turns a file
 * into rows under a given code page, and its ok flag and error text report a failure.
 * exportKeywordFile writes the rows out in a code page, replacing what the file held, and reports
 * failure through its error argument. scanKeywords is the filter used when scanning. Each test
 * builds its own temporary folder, and import cases reuse one path, rewriting it before each read.
 */
#include "core/listfiles.h"
#include "prefs/keywordlist.h"
#include "support/documentcases.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw::prefs;
using pw::common::CodePage;

TEST(KeywordFile, ImportGivesExactRowsWhateverTheLineEndsAndEncoding) {
    const CodePage gbk("GBK");
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList rows;
    };
    // A blank line in the middle stays an empty row, while a line end at the very end adds no
    // trailing empty row. So every file below with three lines, whatever its line ends, gives
    // exactly these three rows.
    const QStringList three = {"病毒.exe", "", "autorun.inf"};
    const QList<Case> cases = {
        {"CR LF", QString("病毒.exe\r\n\r\nautorun.inf\r\n").toUtf8(), three},
        {"LF", QString("病毒.exe\n\nautorun.inf\n").toUtf8(), three},
        {"CR", QString("病毒.exe\r\rautorun.inf\r").toUtf8(), three},
        {"no final line end", QString("病毒.exe\r\n\r\nautorun.inf").toUtf8(), three},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + QString("病毒.exe\r\n\r\nautorun.inf\r\n").toUtf8(), three},
        {"GBK", gbk.encode(QString("病毒.exe\r\n\r\nautorun.inf\r\n")), three},
        {"trailing blanks kept", QByteArray(" a \r\n"), {" a "}},
        {"empty file", QByteArray(), {}},
    };
    // The path is rewritten for each case, so only one file exists at a time.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kw-XXXXXX"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("in.lst"));
        pw::testing::writeBytes(path, c.bytes);
        const KeywordFileResult result = importKeywordFile(path, gbk);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.rows, c.rows);
    }
}

TEST(KeywordFile, ImportReadsEachDocumentInItsEncoding) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kw-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("in.lst"));
    // The expected rows are the case text split on CR LF. Cases marked chosen are skipped because
    // the import takes the code page as given.
    for (const pw::testing::DocumentCase& c : pw::testing::documentCases()) {
        if (c.chosen)
            continue; // the import offers no choice
        SCOPED_TRACE(c.name);
        pw::testing::writeBytes(path, c.bytes);
        const KeywordFileResult result = importKeywordFile(path, CodePage(c.locale));
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.rows, c.text.split("\r\n"));
    }
}

TEST(KeywordFile, UnreadableFileIsAFailureWithItsReason) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kw-XXXXXX"));
    // A missing file and a path that is a folder must both fail with a reason and leave no rows.
    for (const QString& path : {dir.filePath(QStringLiteral("missing.lst")), dir.path()}) {
        const KeywordFileResult result = importKeywordFile(path, CodePage::utf8());
        EXPECT_FALSE(result.ok) << path.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_TRUE(result.rows.isEmpty());
    }
}

TEST(KeywordFile, ExportWritesCodePageLinesWithCrLf) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kw-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("out.lst"));
    // The file starts with 100 bytes, so the exact expected bytes show that the export replaces
    // the old contents instead of appending to them.
    pw::testing::writeBytes(path, QByteArray(100, 'x'));
    QString error;
    ASSERT_TRUE(exportKeywordFile(path, {"病毒", "", "b"}, CodePage("GBK"), &error));
    EXPECT_EQ(pw::testing::readBytes(path), QByteArray("\xB2\xA1\xB6\xBE\r\n\r\nb\r\n"));

    EXPECT_FALSE(exportKeywordFile(dir.filePath(QStringLiteral("no/such/folder.lst")), {"a"},
                                   CodePage::utf8(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(KeywordFile, TheScanSkipsEmptyKeywords) {
    // Empty entries are dropped and the order of the rest is kept.
    EXPECT_EQ(scanKeywords({"", "a", "", "b"}), (QStringList{"a", "b"}));
}
