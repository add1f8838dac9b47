/*
 * Helpers shared by every UserPrompts implementation: the answer a button set gives on Enter,
 * conversion of the windows' filter strings into dialog name filters, shortening of long text for
 * message boxes, and a folder chooser that asks until it gets an existing folder. The shortening
 * counts UTF-16 units and moves each cut off the middle of a surrogate pair, so a name never shows
 * half a character.
 */
#include "prompts.h"

#include "filenames.h"

#include <sys/stat.h>

#include <algorithm>

namespace pw::common {

MessageAnswer firstAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Yes;
    case MessageButtons::AbortRetryIgnore:
        return MessageAnswer::Abort;
    case MessageButtons::RetryCancel:
        return MessageAnswer::Retry;
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        break;
    }
    return MessageAnswer::Ok;
}

QStringList dialogNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are read two at a time; for example "Text|*.txt;*.log|All|*" gives "Text (*.txt
    // *.log)" and "All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        result.append(parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    // A trailing part without patterns becomes a filter of its own unless it is empty, so a filter
    // ending in "|" adds nothing.
    if (parts.size() % 2 == 1 && !parts.last().isEmpty())
        result.append(parts.last());
    return result;
}

namespace {

// Past 2000 lines, or once 256000 characters are shown, the rest is replaced by a line holding
// only an ellipsis.
constexpr int kShownLines = 2000;
constexpr qsizetype kShownCharacters = 256000;

// A cut between the two halves of a surrogate pair would leave half a character.
qsizetype cutBefore(const QString& text, qsizetype at) {
    if (at > 0 && at < text.size() && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate())
        return at - 1;
    return at;
}

// Moves the cut forward past the low half, so the kept tail starts on a whole character.
qsizetype cutAfter(const QString& text, qsizetype at) {
    if (at > 0 && at < text.size() && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate())
        return at + 1;
    return at;
}

} // namespace

QString elidedMiddle(const QString& text, int maxLength) {
    if (text.size() <= maxLength)
        return text;
    // For example, maxLength 200 gives keep 99: 99 characters, the ellipsis and the last 99, 199
    // in all. A maxLength below 3 still keeps one character at each end.
    const qsizetype keep = std::max(2, maxLength - 1) / 2;
    const qsizetype head = cutBefore(text, keep);
    const qsizetype tail = cutAfter(text, text.size() - keep);
    return text.left(head) + QChar(0x2026) + text.mid(tail);
}

QString boundedMessageText(const QString& text) {
    // A short single line is returned as it is.
    if (text.size() <= kShownLineLength && !text.contains(QLatin1Char('\n')))
        return text;
    QString bounded;
    int lines = 0;
    qsizetype start = 0;
    // The <= lets text that ends in a newline still yield its empty last line.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        // Checked before a line is added, so the ellipsis appears only when more lines remain.
        if (lines == kShownLines || bounded.size() >= kShownCharacters) {
            bounded += QStringLiteral("\n…");
            break;
        }
        if (lines > 0)
            bounded += QLatin1Char('\n');
        const qsizetype length = end - start;
        if (length <= kShownLineLength)
            bounded += QStringView(text).mid(start, length);
        else
            bounded += elidedMiddle(text.mid(start, kShownLineLength) + QChar(0x2026) +
                                        text.mid(end - kShownLineLength, kShownLineLength),
                                    kShownLineLength);
        ++lines;
        start = end + 1;
    }
    return bounded;
}

QString chooseExistingFolder(UserPrompts& prompts, const QString& title) {
    const QString shownTitle = title.isEmpty() ? QStringLiteral("请选择要打开的文件夹") : title;
    while (true) {
        const QString path = prompts.chooseFolder(shownTitle);
        if (path.isEmpty())
            return QString();
        struct stat facts {};
        // stat follows symbolic links, so a link to a folder counts as a folder; the path reaches
        // the system as its own bytes.
        if (::stat(bytesFromName(path).constData(), &facts) == 0 && S_ISDIR(facts.st_mode))
            return path;
        // After the error the loop shows the chooser again.
        prompts.message(QStringLiteral("错误"), QStringLiteral("无效目录!"), MessageIcon::Critical);
    }
}

} // namespace pw::common
