/*
 * Keeps the unbroken result and shows it broken into lines of at least 1024 characters, each
 * ending at a reference's semicolon. Copying removes those breaks again.
 */
#include "resultview.h"

#include <QMimeData>
#include <QTextCursor>

namespace entitor {

namespace {

constexpr qsizetype ShownLineLength = 1024;

} // namespace

ResultView::ResultView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ResultView::setResult(const QByteArray& ascii) {
    m_result = ascii;
    const QLatin1StringView all(ascii);
    QString shown;
    // Room for every character plus one newline per 1024 characters, so the string is allocated
    // once.
    shown.reserve(all.size() + all.size() / ShownLineLength + 1);
    qsizetype start = 0;
    while (start < all.size()) {
        // Finds the first ';' at or after the 1024th character of this line, so each shown line
        // holds whole references. With start 0, the search begins at index 1023.
        const qsizetype end = ascii.indexOf(';', start + ShownLineLength - 1);
        // When there is no later ';', or it is the last character, the rest becomes the final
        // line, with no trailing break.
        if (end < 0 || end + 1 >= all.size()) {
            shown += all.mid(start);
            break;
        }
        shown += all.mid(start, end + 1 - start);
        shown += u'\n';
        start = end + 1;
    }
    setPlainText(shown);
}

QMimeData* ResultView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    // The breaks between blocks come back as paragraph separators in selectedText; removing them
    // gives the text as held.
    data->setText(textCursor().selectedText().remove(QChar::ParagraphSeparator));
    return data;
}

} // namespace entitor
