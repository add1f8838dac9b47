/*
 * Checks the clipboard conversion: fileClipboardData turns local paths and a TransferMode into
 * QMimeData with a URI list, a GNOME copied-files list, a KDE cut mark and plain text, and
 * readFileClipboard parses any QMimeData back into a ClipboardFiles of mode, accepted paths and
 * refused entries. The tests pin the exact bytes offered, which entries are accepted or refused,
 * and the round trip through each format. A timed read of a million-entry list follows. The last
 * tests cover numberedCopyName, which finds a free numbered name beside a file, and
 * isInsideFolder, which says whether a path lies in a folder.
 */
#include "fileops/fileclipboard.h"

#include "common/filenames.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <QSet>

#include <gtest/gtest.h>

using namespace pw::fileops;

namespace {

// A name with non-ASCII letters and a space. The constant below is its expected file URI, with
// each UTF-8 byte of the letters and the space written as percent escapes, so the tests compare
// exact bytes.
const QString kChinese = QStringLiteral("/tmp/中文 a.txt");
const QByteArray kChineseUri = "file:///tmp/%E4%B8%AD%E6%96%87%20a.txt";

// In copy mode the URI list ends every entry, the last one too, with CRLF. The GNOME list is the
// word copy followed by one URI per LF-separated line, with no final LF. No KDE cut mark is
// offered, and the plain text gives the paths unencoded, one per line.
TEST(FileClipboard, OffersWhatOtherFileManagersRead) {
    const auto copy = fileClipboardData({kChinese, QStringLiteral("/tmp/b")}, TransferMode::Copy);
    EXPECT_EQ(copy->data(QStringLiteral("text/uri-list")), kChineseUri + "\r\nfile:///tmp/b\r\n");
    EXPECT_EQ(copy->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\n" + kChineseUri + "\nfile:///tmp/b");
    EXPECT_FALSE(copy->hasFormat(QStringLiteral("application/x-kde-cutselection")));
    EXPECT_EQ(copy->text(), kChinese + QStringLiteral("\n/tmp/b"));

    // A cut changes only the first GNOME line and adds the KDE mark with the value 1. The URI list
    // is the same as for a copy.
    const auto cut = fileClipboardData({kChinese}, TransferMode::Cut);
    EXPECT_EQ(cut->data(QStringLiteral("x-special/gnome-copied-files")), "cut\n" + kChineseUri);
    EXPECT_EQ(cut->data(QStringLiteral("application/x-kde-cutselection")), "1");
    EXPECT_EQ(cut->data(QStringLiteral("text/uri-list")), kChineseUri + "\r\n");
}

// Table test: each case puts its formats on a fresh QMimeData and expects the mode, the accepted
// paths in order, and the refused entries in their text form.
TEST(FileClipboard, ReadsWhatAnyProgramOffers) {
    struct Case {
        const char* name;
        QList<std::pair<QString, QByteArray>> formats;
        TransferMode mode;
        QStringList paths;
        QStringList refused;
    };
    const QString uriList = QStringLiteral("text/uri-list");
    const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    const QString kde = QStringLiteral("application/x-kde-cutselection");
    const QString text = QStringLiteral("text/plain");
    // The cases cover: the GNOME and KDE cut forms; URI-list comments, which are neither pasted
    // nor refused; foreign schemes; percent-encoded line breaks and non-UTF-8 bytes; plain-text
    // paths and file URIs; prose; an empty clipboard; resource forms; hosts other than localhost;
    // NUL bytes, shown in the refused text as U+2400; encoded slashes; queries and fragments;
    // duplicates that collapse to one path.
    const Case cases[] = {
        {"GNOME cut",
         {{gnome, "cut\n" + kChineseUri + "\nfile:///tmp/b\n"}},
         TransferMode::Cut,
         {kChinese, "/tmp/b"},
         {}},
        {"GNOME copy", {{gnome, "copy\nfile:///tmp/b"}}, TransferMode::Copy, {"/tmp/b"}, {}},
        {"KDE cut", {{uriList, kChineseUri + "\r\n"}, {kde, "1"}}, TransferMode::Cut, {kChinese}, {}},
        {"URI list with a comment, foreign and broken entries",
         {{uriList, "# from a browser\r\nfile:///tmp/b\r\nhttp://example.org/x\r\nsmb://srv/share/f\r\n"
                    "relative/name\r\nfile://%zz\r\n"}},
         TransferMode::Copy,
         {"/tmp/b"},
         // Qt's own reading of the list already drops the unparsable URI.
         {"http://example.org/x", "smb://srv/share/f", "relative/name"}},
        // A name with a line break travels encoded in the URI lists.
        {"line break in a name",
         {{uriList, "file:///tmp/two%0Alines"}},
         TransferMode::Copy,
         {"/tmp/two\nlines"},
         {}},
        // A name in GBK bytes arrives as those bytes, not as UTF-8 replacement characters.
        {"GBK bytes in a name",
         {{gnome, "copy\nfile:///tmp/gbk_%D6%D0%CE%C4.txt"}},
         TransferMode::Copy,
         {pw::common::nameFromBytes("/tmp/gbk_\xd6\xd0\xce\xc4.txt")},
         {}},
        {"plain paths", {{text, "/tmp/b\n/tmp/c d\n"}}, TransferMode::Copy, {"/tmp/b", "/tmp/c d"}, {}},
        {"plain file URI", {{text, "file:///tmp/b"}}, TransferMode::Copy, {"/tmp/b"}, {}},
        // Copied prose is not a list of files.
        {"a sentence", {{text, "/tmp/b is where\nthe notes are"}}, TransferMode::Copy, {}, {}},
        {"nothing", {}, TransferMode::Copy, {}, {}},
        // Only absolute paths and file URIs of this computer: never a name under the working
        // folder, a host taken for a folder, or a name cut short at a NUL.
        {"Qt's resource form",
         {{uriList, "file::/secret.txt\r\n"}},
         TransferMode::Copy,
         {},
         {"file::/secret.txt"}},
        {"hosts",
         {{uriList, "file://tmp/x/a.txt\r\nfile://otherhost/x\r\nfile://localhost/tmp/b\r\nfile:/tmp/c\r\n"}},
         TransferMode::Copy,
         {"/tmp/b", "/tmp/c"},
         {"file://tmp/x/a.txt", "file://otherhost/x"}},
        {"NUL encoded and raw",
         {{gnome, QByteArray("copy\nfile:///tmp/a.txt%00.evil\nfile:///tmp/raw") + '\0' + "nul\n/tmp/p" +
                      '\0' + "q\n"}},
         TransferMode::Copy,
         {},
         {"file:///tmp/a.txt%00.evil", QStringLiteral("file:///tmp/raw\u2400nul"),
          QStringLiteral("/tmp/p\u2400q")}},
        {"an encoded slash is no folder separator",
         {{gnome, "copy\nfile:///tmp/src%2Fb.txt\nfile:///tmp/src%2fb.txt"}},
         TransferMode::Copy,
         {},
         {"file:///tmp/src%2Fb.txt", "file:///tmp/src%2fb.txt"}},
        {"queries and fragments",
         {{uriList, "file:///tmp/a?x\r\nfile:///tmp/b#y"}},
         TransferMode::Copy,
         {},
         {"file:///tmp/a?x", "file:///tmp/b#y"}},
        {"the same file twice is pasted once",
         {{uriList, "file:///tmp/b\r\nfile:///tmp/./b\r\n/tmp/b\r\nfile:///tmp/c"}},
         TransferMode::Copy,
         {"/tmp/b", "/tmp/c"},
         {}},
        {"plain text with a resource path", {{text, ":/secret.txt"}}, TransferMode::Copy, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        // Formats are set in the listed order; an empty list leaves the QMimeData with no format
        // at all.
        for (const auto& [format, bytes] : c.formats)
            data.setData(format, bytes);
        const ClipboardFiles files = readFileClipboard(data);
        EXPECT_EQ(files.mode, c.mode);
        EXPECT_EQ(files.paths, c.paths);
        // On a mismatch the refused entries are printed joined by |, so each entry is visible
        // separately.
        EXPECT_EQ(files.refused, c.refused) << files.refused.join(QLatin1Char('|')).toStdString();
    }
}

// nameFromBytes turns raw bytes into a name that goes out percent-encoded as those same bytes, so
// the URI lists carry the bytes rather than UTF-8 of a displayed form.
TEST(FileClipboard, ANameInOtherBytesGoesOutAsThoseBytesAndReadablyAsText) {
    const QString gbk = pw::common::nameFromBytes("/tmp/gbk_\xd6\xd0\xce\xc4.txt");
    const auto data = fileClipboardData({gbk}, TransferMode::Copy);
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")), "file:///tmp/gbk_%D6%D0%CE%C4.txt\r\n");
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\nfile:///tmp/gbk_%D6%D0%CE%C4.txt");
    // The shown form "/tmp/gbk_中文.txt" would name another file: the text holds the URI.
    EXPECT_EQ(data->text(), QStringLiteral("file:///tmp/gbk_%D6%D0%CE%C4.txt"));
}

// A name with a line break would be two lines of plain text: its URI stands there instead.
TEST(FileClipboard, PlainTextGivesEachPathAsOneLineThatLeadsBackToIt) {
    // The LF and CR names come back as file URIs in the text, while the ordinary name stays a
    // plain path.
    const QStringList paths{QStringLiteral("/tmp/two\nlines"), QStringLiteral("/tmp/plain 中文.txt"),
                            QStringLiteral("/tmp/cr\rname")};
    const auto data = fileClipboardData(paths, TransferMode::Copy);
    EXPECT_EQ(data->text(),
              QStringLiteral("file:///tmp/two%0Alines\n/tmp/plain 中文.txt\nfile:///tmp/cr%0Dname"));
    // Reading only that text must give back all three paths, so the plain text alone is enough for
    // a round trip.
    QMimeData plain;
    plain.setText(data->text());
    EXPECT_EQ(readFileClipboard(plain).paths, paths);
}

// Every name goes out as its exact bytes, so that any program can paste it back.
TEST(FileClipboard, NamesWithNoncharactersRoundTrip) {
    // Noncharacters travel as their UTF-8 bytes, U+1FFFE as F0 9F BF BE, and the characters ; = &
    // ( ) are percent-encoded too, as the expected list shows.
    const QStringList paths{QStringLiteral("/tmp/") + QString::fromUcs4(U"\U0001FFFE\U0010FFFF\uFDD0 x"),
                            QStringLiteral("/tmp/semi;colon=equal&(1)")};
    const auto data = fileClipboardData(paths, TransferMode::Copy);
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")),
              "file:///tmp/%F0%9F%BF%BE%F4%8F%BF%BF%EF%B7%90%20x\r\nfile:///tmp/"
              "semi%3Bcolon%3Dequal%26%281%29\r\n");
    EXPECT_EQ(readFileClipboard(*data).paths, paths);
}

// The names hold a literal percent sign, a hash, a line break and, through nameFromBytes, bytes
// that are not valid UTF-8; each must survive both modes.
TEST(FileClipboard, WhatItOffersReadsBackTheSame) {
    const QStringList paths{kChinese, QStringLiteral("/tmp/two\nlines"), QStringLiteral("/tmp/100%.txt"),
                            QStringLiteral("/tmp/#hash"), pw::common::nameFromBytes("/tmp/caf\xe9 %41\xff")};
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Cut}) {
        const auto data = fileClipboardData(paths, mode);
        const ClipboardFiles files = readFileClipboard(*data);
        EXPECT_EQ(files.mode, mode);
        EXPECT_EQ(files.paths, paths);
        // Without GNOME's list, the URI list and KDE's mark say the same.
        QMimeData plain;
        // Only the URI list is copied over, plus the KDE mark for a cut, so the reader must take
        // the mode from that mark alone.
        plain.setData(QStringLiteral("text/uri-list"), data->data(QStringLiteral("text/uri-list")));
        if (mode == TransferMode::Cut)
            plain.setData(QStringLiteral("application/x-kde-cutselection"), "1");
        EXPECT_EQ(readFileClipboard(plain).paths, paths);
        EXPECT_EQ(readFileClipboard(plain).mode, mode);
    }
}

// Half the entries are foreign, so the reader must accept 500000 and refuse 500000 within the
// ten-second bound.
TEST(FileClipboard, AMillionEntriesAreReadInOnePass) {
    QByteArray list;
    // About 30 bytes per entry: the longest, an http entry with a six-digit number, is 19 + 6 + 2
    // = 27 bytes.
    list.reserve(30 * 1000000);
    // Odd i gives an http URI and even i a file URI, so there are exactly 500000 of each.
    for (int i = 0; i < 1000000; ++i)
        list += (i % 2 ? "http://example.org/" : "file:///tmp/f") + QByteArray::number(i) + "\r\n";
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), list);
    QElapsedTimer timer;
    timer.start();
    const ClipboardFiles files = readFileClipboard(data);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(files.paths.size(), 500000);
    EXPECT_EQ(files.refused.size(), 500000);
}

// numberedCopyName puts the number before the part after the last dot, so archive.tar.gz becomes
// archive.tar (2).gz. A name whose only dot leads it, a name with no dot, and any folder get the
// number at the end. Numbering starts at 2 and steps past every taken name, so with a (2).txt and
// a (3).txt taken the result is a (4).txt.
TEST(FileClipboard, CopiesBesideTheOriginalGetTheNextFreeNumber) {
    struct Case {
        const char* name;
        bool folder;
        QSet<QString> taken;
        const char* expected;
    };
    const Case cases[] = {
        {"a.txt", false, {"a.txt"}, "a (2).txt"},
        {"a.txt", false, {"a.txt", "a (2).txt", "a (3).txt"}, "a (4).txt"},
        {"archive.tar.gz", false, {}, "archive.tar (2).gz"},
        {".bashrc", false, {}, ".bashrc (2)"},
        {"README", false, {}, "README (2)"},
        {"docs.d", true, {}, "docs.d (2)"},
        {"中文.txt", false, {}, "中文 (2).txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numberedCopyName(QString::fromUtf8(c.name), c.folder,
                                   [&c](const QString& name) { return c.taken.contains(name); }),
                  QString::fromUtf8(c.expected));
    }
    // When the predicate calls every name taken, the result is an empty string instead of a name.
    EXPECT_TRUE(numberedCopyName(QStringLiteral("a"), false, [](const QString&) { return true; }).isEmpty());
}

// isInsideFolder counts a folder as inside itself and ignores a trailing slash and . segments. It
// compares whole path segments, so /ab is not inside /a, and it counts every absolute path as
// inside the root.
TEST(FileClipboard, AFolderIsNeverItsOwnTarget) {
    struct Case {
        const char* target;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/a/b", "/a", true},  {"/a", "/a", true},  {"/a/", "/a", true},    {"/ab", "/a", false},
        {"/a", "/a/b", false}, {"/x/y", "/", true}, {"/a/./b", "/a", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isInsideFolder(QString::fromLatin1(c.target), QString::fromLatin1(c.folder)), c.inside)
            << c.target << " in " << c.folder;
}

} // namespace
