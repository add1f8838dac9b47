#pragma once

#include "common/codepage.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pw::prefs {

// The tips of Tips.tip: one per line, "title\\\\text" with an optional
// "||||caption::::target" link part. Titles beginning with "---" are group headings, listed
// but never shown as a tip.
class TipsBook {
public:
    struct Tip {
        QString title;
        QString text; // "\n" (backslash, n) already turned into line breaks
        QString linkCaption;
        QString linkTarget; // empty without a link part
    };

    void load(const QByteArray& bytes, const common::CodePage& codePage);
    // Tips.tip as stored: nothing when it is not a regular file or cannot be read (logged).
    // The first 4 MiB at most: the tips shipped take a few kilobytes.
    static std::optional<QByteArray> readFile(const QString& path);
    static constexpr qint64 kFileByteLimit = 4 << 20;
    void setLines(const QStringList& lines);

    int count() const { return int(m_lines.size()); }
    QString title(int index) const;
    bool isHeading(int index) const;
    Tip tip(int index) const;

    // The tip a selection of this entry shows: the entry itself, or the first tip after a
    // run of headings (wrapping round). -1 when the book holds no tip at all.
    int shownIndex(int index) const;
    int next(int index) const;
    // Steps back past any number of headings, from the first tip round to the last.
    int previous(int index) const;
    // The first entry whose title is exactly the name; -1 when none is.
    int indexOfTitle(const QString& name) const;

    static QString separator() { return QStringLiteral("\\\\\\\\"); }
    static bool isGoTo(const QString& target) { return target.startsWith(QLatin1String("GoTo:")); }
    static QString goToName(const QString& target) { return target.mid(5); }
    // "%AppPath%", "%WinDir%" and "%SysDir%" in a link target.
    static QString expandPlaceholders(QString target, const QString& installFolder,
                                      const QString& windowsFolder, const QString& systemFolder);

private:
    QStringList m_lines;
};

} // namespace pw::prefs
