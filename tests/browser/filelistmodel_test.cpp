// The file list's rows under a pattern, and the extension each row's name has.
#include "browser/filelistmodel.h"
#include "browser/folderbrowser.h"
#include "core/platform/pathroutines.h"
#include "rawnames.h"

#include <gtest/gtest.h>

using namespace pw::browser;
using pw::common::NameForm;
using pw::common::nameFromBytes;
using pw::testing::kGbkZhongwen;

namespace {

// Names picked to test extension handling: case pairs of one extension (TXT and txt, ÄB and äb, İ
// and i), a name with no dot, one ending in a dot, one starting with a dot, and names with more
// than one dot.
const std::vector<QString> kNames{"a.TXT", "b.txt", "c",       "d.",  "e.tar.gz", "f.Gz",
                                  "g.ÄB",  "h.äb",  ".hidden", "i.İ", "j.i",      "k.txt.bak"};

// Collects the stored names of the rows the model presents now, in row order, so a test can
// compare them with a plain list.
QStringList shown(const FileListModel& model) {
    QStringList names;
    for (int row = 0; row < model.count(); ++row)
        names << model.name(row);
    return names;
}

} // namespace

// The model keeps one table of extensions, and each row holds an index into it; this checks that
// every index leads to what extensionOf gives for the row's name, and that the table has no
// repeated entries.
TEST(FileListModel, KnowsEachRowsExtensionOnce) {
    FileListModel model;
    model.setFiles(kNames, FileMask());
    // An empty FileMask keeps every name, so the row count must equal the name count; the ASSERT
    // stops the loop before it reads rows that are not there.
    ASSERT_EQ(model.count(), int(kNames.size()));
    QStringList seen;
    for (int row = 0; row < model.count(); ++row) {
        const QString& extension = model.extensions().at(size_t(model.extensionIndex(row)));
        EXPECT_EQ(extension, pw::platform::extensionOf(model.name(row))) << model.name(row).toStdString();
        // seen collects each distinct extension once, comparing exact text, so two spellings that
        // differ only in case count as two entries.
        if (!seen.contains(extension))
            seen << extension;
    }
    // Every row's extension is in the table, so a table the same size as seen has nothing unused
    // and no repeats.
    EXPECT_EQ(model.extensions().size(), size_t(seen.size()));
    // A new pattern keeps them.
    model.setMask(FileMask(QStringLiteral("*.gz")));
    // A mask renumbers the rows to the kept ones, but their indexes still point into the same
    // table, which is why row 0 can still be looked up after filtering.
    EXPECT_EQ(model.extensions().at(size_t(model.extensionIndex(0))), QStringLiteral("gz"));
}

// For each pattern, the rows must be exactly the names FileMask::matches accepts, in kNames order,
// whether the mask is applied to a loaded list or given together with the list.
TEST(FileListModel, ShowsTheRowsThePatternTakes) {
    // The patterns cover case differences, non-ASCII case pairs, a bare trailing dot, a two-part
    // extension, a prefix wildcard, an empty pattern and semicolon-separated lists.
    const char* patterns[] = {"*.txt", "*.TXT;*.gz", "*.äb", "*.ÄB", "*.", "*.tar.gz",
                              "a*",    "*.i",        "*.İ",  "*.*",  "",   "*.bak;*.c"};
    FileListModel model;
    model.setFiles(kNames, FileMask());
    for (const char* pattern : patterns) {
        const FileMask mask(QString::fromUtf8(pattern));
        // The expected rows come from FileMask::matches itself, so this tests that the model
        // agrees with the mask, not any particular matching rule.
        QStringList expected;
        for (const QString& name : kNames)
            if (mask.matches(name))
                expected << name;
        // setMask filters rows that are already loaded, while the setFiles call below filters
        // while it loads; both routes must give the same rows.
        model.setMask(mask);
        EXPECT_EQ(shown(model), expected) << pattern;
        model.setFiles(kNames, mask);
        EXPECT_EQ(shown(model), expected) << pattern;
    }
}

// A name stored as bytes that are not valid UTF-8 must display as readable text while commands
// still use the stored name; NameFormRole reports how the name was kept, and the tooltip carries a
// note about it.
TEST(FileListModel, ShowsNamesWithRawBytesReadablyAndMarksThem) {
    // Each row holds the stored name, the display text expected, the form reported, and a note the
    // tooltip must contain; an empty note means the tooltip is just the name.
    const struct {
        QString name;
        QString shown;
        NameForm form;
        QString note; // in the tooltip
    } rows[] = {
        {QStringLiteral("plain.txt"), QStringLiteral("plain.txt"), NameForm::Plain, {}},
        {nameFromBytes("gbk_" + kGbkZhongwen + ".txt"), QStringLiteral("gbk_中文.txt"), NameForm::Gbk,
         QStringLiteral("文件名以 GBK 编码保存")},
        {nameFromBytes("caf\xe9.txt"), QStringLiteral("caf\uFFFD.txt"), NameForm::Undecodable,
         QStringLiteral("不是有效文字的字节")},
        {nameFromBytes(kGbkZhongwen + "\nx"), QStringLiteral("中文?x"), NameForm::Gbk, QStringLiteral("GBK")},
    };
    // The names go in in the order of rows, so model row i can be checked against rows[i].
    std::vector<QString> names;
    for (const auto& row : rows)
        names.push_back(row.name);
    FileListModel model;
    model.setFiles(names, FileMask());
    // The loop below pairs model row i with rows[i], so the model has to keep these four names in
    // the order given.
    ASSERT_EQ(model.count(), int(std::size(rows)));
    for (int i = 0; i < model.count(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.shown.toStdString());
        const QModelIndex index = model.index(i);
        // name() returns the stored form, raw bytes included, and not the display text.
        EXPECT_EQ(model.name(i), row.name) << "commands act on the stored name";
        // The last row shows that a newline inside a GBK name displays as a question mark.
        EXPECT_EQ(model.data(index, Qt::DisplayRole).toString(), row.shown);
        EXPECT_EQ(model.data(index, FileListModel::NameFormRole).toInt(), int(row.form));
        const QString tip = model.data(index, Qt::ToolTipRole).toString();
        if (row.note.isEmpty()) {
            EXPECT_EQ(tip, row.name);
        } else {
            EXPECT_TRUE(tip.contains(row.note)) << tip.toStdString();
            // The tooltip is text meant for display, so holdsRawBytes must find none of the stored
            // bytes copied into it.
            EXPECT_FALSE(pw::common::holdsRawBytes(tip));
        }
    }
}

// sortNames sorts names in place by their displayed text and returns the forms it worked out; two
// names that display the same stay as separate rows.
TEST(FileListModel, SortsByTheShownTextAndKeepsNamesThatShowAlikeApart) {
    const QString gbkA = nameFromBytes(kGbkZhongwen + "a.txt");
    const QString gbkB = nameFromBytes(kGbkZhongwen + "b.txt");
    std::vector<QString> names{QStringLiteral("中文c.txt"), gbkB,
                               QStringLiteral("中文a.txt"), gbkA,
                               QStringLiteral("B.txt"),     QStringLiteral("a.txt")};
    // a.txt comes before B.txt, so case is ignored; the plain 中文a.txt comes before the GBK name
    // that displays the same, so ties are broken on the stored name.
    const ShownForms forms = sortNames(names);
    EXPECT_EQ(names,
              (std::vector<QString>{QStringLiteral("a.txt"), QStringLiteral("B.txt"),
                                    QStringLiteral("中文a.txt"), gbkA, gbkB, QStringLiteral("中文c.txt")}));
    FileListModel model;
    // This setFiles overload takes the forms sortNames already worked out, so the model does not
    // decode each name again.
    model.setFiles(names, forms, FileMask());
    QStringList shownRows;
    QList<int> kinds;
    for (int row = 0; row < model.count(); ++row) {
        shownRows << model.data(model.index(row)).toString();
        kinds << model.data(model.index(row), FileListModel::NameFormRole).toInt();
    }
    EXPECT_EQ(shownRows, (QStringList{"a.txt", "B.txt", "中文a.txt", "中文a.txt", "中文b.txt", "中文c.txt"}));
    const int plain = int(NameForm::Plain), gbk = int(NameForm::Gbk);
    // Only the two names kept as GBK bytes report the Gbk form; names written directly in Chinese
    // are Plain.
    EXPECT_EQ(kinds, (QList<int>{plain, plain, plain, gbk, gbk, plain}));
    // The forms worked out while sorting are the ones the model would work out itself.
    FileListModel own;
    // This model gets no precomputed forms, so it must reach the same display text on its own for
    // every row.
    own.setFiles(names, FileMask());
    for (int row = 0; row < own.count(); ++row)
        EXPECT_EQ(own.data(own.index(row)).toString(), shownRows.at(row));

    // A pattern shows each kept row with its own name's form.
    model.setMask(FileMask(QStringLiteral("*b.txt")));
    // *b.txt keeps B.txt as well as the GBK b name, so the mask ignores case here.
    ASSERT_EQ(model.count(), 2);
    // The GBK b name was row 4 before filtering and is row 1 now; its form must follow the name
    // and not stay with the old row number.
    EXPECT_EQ(model.name(1), gbkB);
    EXPECT_EQ(model.data(model.index(0)).toString(), QStringLiteral("B.txt"));
    EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("中文b.txt"));
    EXPECT_EQ(model.data(model.index(1), FileListModel::NameFormRole).toInt(), gbk);
}
