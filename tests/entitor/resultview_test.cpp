/*
 * Feeds a long MailLink conversion to ResultView and checks that the blocks it displays break only
 * after a whole reference or after the closing tag. resultText and a select-all copy must still
 * give the text without line breaks.
 */
#include "referenceconverter.h"
#include "resultview.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

namespace {

// Long results are shown in blocks; none of that may leak into the text itself.
TEST(ResultView, LongResultStaysOneUnbrokenText) {
    QString source;
    // 3000 pairs of a letter and a Han character give 6000 references, enough to fill more than
    // ten displayed blocks.
    for (int i = 0; i < 3000; ++i)
        source += QChar(char16_t(u'A' + i % 26)) + QStringLiteral("中");
    const QByteArray ascii = entitor::convertText(source, entitor::OutputForm::MailLink);
    const QString text = QString::fromLatin1(ascii);

    entitor::ResultView view;
    view.setResult(ascii);
    EXPECT_EQ(view.resultText(), text);

    const QString shown = view.toPlainText();
    EXPECT_GT(shown.count(u'\n'), 10);
    EXPECT_EQ(QString(shown).remove(u'\n'), text);
    for (const QString& line : shown.split(u'\n'))
        EXPECT_TRUE(line.endsWith(u';') || line.endsWith(QStringLiteral("</a>"))) << line.toStdString();

    view.selectAll();
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

} // namespace
