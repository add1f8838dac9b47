/*
 * Checks how TipsBook reads its lines. Each line is a title, the separator and a tip text, and the
 * text may end in a link written as a caption and a target. A title starting with three dashes
 * marks a heading, and next and previous step only between tips.
 */
#include "prefs/tipsbook.h"

#include <gtest/gtest.h>

using pw::prefs::TipsBook;

namespace {

TipsBook bookOf(const QStringList& lines) {
    TipsBook book;
    book.setLines(lines);
    return book;
}

// S goes between the title and the text in every line the tests build.
const QString S = TipsBook::separator();

} // namespace

TEST(TipsBook, HeadingsLinksAndLineBreaks) {
    const TipsBook book = bookOf({"A" + S + "x", "---B" + S + "y", "C" + S + "z||||帮助::::GoTo:A",
                                  "D" + S + "one\\ntwo||||网站::::%AppPath%/Readme.txt"});
    ASSERT_EQ(book.count(), 4);
    EXPECT_EQ(book.title(1), QStringLiteral("---B"));
    EXPECT_EQ(book.shownIndex(1), 2) << "selecting a heading shows the next tip";
    const TipsBook::Tip c = book.tip(2);
    EXPECT_EQ(c.text, QStringLiteral("z"));
    EXPECT_EQ(c.linkCaption, QStringLiteral("帮助"));
    EXPECT_TRUE(TipsBook::isGoTo(c.linkTarget));
    EXPECT_EQ(book.indexOfTitle(TipsBook::goToName(c.linkTarget)), 0);
    EXPECT_EQ(book.tip(3).text, QStringLiteral("one\ntwo"));
    EXPECT_EQ(TipsBook::expandPlaceholders(book.tip(3).linkTarget, "/opt/pw", "/usr", "/usr/bin"),
              QStringLiteral("/opt/pw/Readme.txt"));
    EXPECT_TRUE(book.tip(0).linkTarget.isEmpty());
}

// Stepping through books whose shape has tripped readers before.
TEST(TipsBook, StepsNeverLoopOrLandOnAHeading) {
    struct Case {
        const char* name;
        QStringList lines;
        int from;
        int next;
        int previous;
    };
    // Each case gives the index stepped from and the expected next and previous. A value of -1
    // means there is no tip to land on, as with a book of headings only or an empty one.
    const QList<Case> cases = {
        {"last wraps to first", {"A" + S + "1", "B" + S + "2", "C" + S + "3"}, 2, 0, 1},
        {"first steps back to last", {"A" + S + "1", "B" + S + "2", "C" + S + "3"}, 0, 1, 2},
        {"back past two headings", {"A" + S + "1", "---h" + S, "---i" + S, "B" + S + "2"}, 3, 0, 0},
        {"heading as the last line", {"A" + S + "1", "B" + S + "2", "---h" + S}, 1, 0, 0},
        {"heading first, back from the first tip", {"---h" + S, "A" + S + "1", "B" + S + "2"}, 1, 2, 2},
        {"headings only", {"---a" + S, "---b" + S}, 0, -1, -1},
        {"no separator anywhere", {"just a title", "another"}, 0, 1, 1},
        {"empty file", {}, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TipsBook book = bookOf(c.lines);
        EXPECT_EQ(book.next(c.from), c.next);
        EXPECT_EQ(book.previous(c.from), c.previous);
    }
}

TEST(TipsBook, LineWithoutSeparatorIsAllTitle) {
    const TipsBook book = bookOf({"just a title"});
    EXPECT_EQ(book.title(0), QStringLiteral("just a title"));
    EXPECT_TRUE(book.tip(0).text.isEmpty());
}

TEST(TipsBook, ReadsUtf8OrTheCodePageAndAnyLineEnd) {
    const pw::common::CodePage gbk("GBK");
    // The text mixes a CRLF, a lone CR and a final LF, and the trailing LF adds no fourth entry.
    // The same three entries come from both the UTF-8 bytes and the GBK bytes.
    const QString text = "提示" + S + "内容\r\n---组" + S + "\r下一个" + S + "文字\n";
    for (const QByteArray& bytes : {text.toUtf8(), gbk.encode(text)}) {
        TipsBook book;
        book.load(bytes, gbk);
        ASSERT_EQ(book.count(), 3);
        EXPECT_EQ(book.title(0), QStringLiteral("提示"));
        EXPECT_EQ(book.tip(2).text, QStringLiteral("文字"));
    }
}
