/*
 * Holds the lines of the tips file and parses each one on demand into a title, text and optional
 * link. readFile fetches bounded bytes, load decodes and splits them into lines, and setLines
 * keeps the non-blank ones. title, tip and the navigation methods all index into that list.
 * Navigation skips heading lines and wraps round, so a book made only of headings yields -1.
 */
#include "tipsbook.h"

#include "core/platform/storedfile.h"

#include <QRegularExpression>

namespace pw::prefs {

namespace {

const QString kLinkMark = QStringLiteral("||||");
const QString kTargetMark = QStringLiteral("::::");

} // namespace

void TipsBook::load(const QByteArray& bytes, const common::CodePage& codePage) {
    const QString text = codePage.decodeDocument(bytes);
    // CR LF is tried before a lone CR or LF, so such a pair makes one break and no empty line.
    setLines(text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
}

std::optional<QByteArray> TipsBook::readFile(const QString& path) {
    platform::BoundedRead read = platform::readRegularFile(path, kFileByteLimit);
    if (!read.ok) {
        platform::reportUnreadable(path, read);
        return std::nullopt;
    }
    if (read.cut) {
        // The tip the bound cut through is left out whole.
        const qsizetype lastBreak = qMax(read.bytes.lastIndexOf('\n'), read.bytes.lastIndexOf('\r'));
        // Cutting at the last break drops that break and the partial line after it; with no break
        // at all, nothing is kept.
        read.bytes.truncate(qMax<qsizetype>(lastBreak, 0));
        platform::reportCut(path, QStringLiteral("只读取了前 %1 字节").arg(kFileByteLimit));
    }
    return read.bytes;
}

void TipsBook::setLines(const QStringList& lines) {
    m_lines.clear();
    // Blank lines (the end of the file, a gap between groups) are not tips.
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty())
            m_lines.append(line);
    }
}

QString TipsBook::title(int index) const {
    if (index < 0 || index >= count())
        return QString();
    const QString& line = m_lines.at(index);
    const qsizetype at = line.indexOf(separator());
    return at < 0 ? line : line.left(at);
}

bool TipsBook::isHeading(int index) const {
    return title(index).startsWith(QLatin1String("---"));
}

TipsBook::Tip TipsBook::tip(int index) const {
    Tip tip;
    if (index < 0 || index >= count())
        return tip;
    const QString& line = m_lines.at(index);
    tip.title = title(index);
    const qsizetype at = line.indexOf(separator());
    // A line without the separator is all title and no text.
    QString body = at < 0 ? QString() : line.mid(at + separator().size());
    const qsizetype link = body.indexOf(kLinkMark);
    if (link >= 0) {
        const QString linkPart = body.mid(link + kLinkMark.size());
        body.truncate(link);
        const qsizetype target = linkPart.indexOf(kTargetMark);
        tip.linkCaption = target < 0 ? linkPart : linkPart.left(target);
        tip.linkTarget = target < 0 ? QString() : linkPart.mid(target + kTargetMark.size());
    }
    // Only the two-character sequence backslash n becomes a line break, and the link part was
    // already cut off, so the link keeps its text as written.
    tip.text = body.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return tip;
}

int TipsBook::shownIndex(int index) const {
    if (index < 0 || index >= count())
        return -1;
    for (int step = 0; step < count(); ++step) {
        // For example, entries [---A, tip, ---B] starting from index 2 try 2, then 0, then 1, and
        // return 1.
        const int candidate = (index + step) % count();
        if (!isHeading(candidate))
            return candidate;
    }
    return -1;
}

int TipsBook::next(int index) const {
    if (count() == 0)
        return -1;
    // Past the end or below zero starts again at the first entry; for example, with 3 entries,
    // index 2 goes to 0.
    return shownIndex(index + 1 >= count() || index < 0 ? 0 : index + 1);
}

int TipsBook::previous(int index) const {
    if (count() == 0)
        return -1;
    int candidate = index;
    for (int step = 0; step < count(); ++step) {
        // At or before the first entry, the step wraps to the last.
        candidate = candidate <= 0 ? count() - 1 : candidate - 1;
        if (!isHeading(candidate))
            return candidate;
    }
    return -1;
}

int TipsBook::indexOfTitle(const QString& name) const {
    for (int i = 0; i < count(); ++i) {
        if (title(i) == name)
            return i;
    }
    return -1;
}

QString TipsBook::expandPlaceholders(QString target, const QString& installFolder,
                                     const QString& windowsFolder, const QString& systemFolder) {
    target.replace(QLatin1String("%AppPath%"), installFolder);
    target.replace(QLatin1String("%WinDir%"), windowsFolder);
    target.replace(QLatin1String("%SysDir%"), systemFolder);
    return target;
}

} // namespace pw::prefs
