#include "filefind.h"

#include "browser/filelistmodel.h"
#include "common/filenames.h"

#include <QHash>
#include <QSet>
#include <QStringListModel>

#include <algorithm>
#include <cstring>

namespace pw::viewer {

int selectNamesContaining(browser::FileListModel& files, const QString& keyword, bool caseSensitive) {
    // Ignoring case compares case-folded characters in place: no lower-case copy of 100,000
    // names for every key press.
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A name in raw bytes is matched as it is shown (GBK decoded), as the user reads it.
    files.setSelection([&](int row, bool) {
        const QString& name = files.name(row);
        return common::holdsRawBytes(name) ? common::shownText(name).contains(keyword, cs)
                                           : name.contains(keyword, cs);
    });
    return files.selectedCount();
}

void addFindHistory(QStringListModel& history, const QString& keyword) {
    if (history.stringList().contains(keyword, Qt::CaseSensitive))
        return;
    const int row = history.rowCount();
    history.insertRows(row, 1);
    history.setData(history.index(row), keyword);
}

QStringList scanNamesContaining(const std::vector<QString>& names, const QStringList& keywords) {
    QStringList hits;
    // The lower-case names as UTF-8 in one buffer, each followed by a NUL, which no name and
    // no keyword holds: one search per keyword runs over the whole folder at memory speed,
    // where a search per name would pay its start-up cost 100,000 times for each keyword.
    // A UTF-8 keyword can only match UTF-8 text at a character boundary.
    QByteArray all;
    std::vector<qsizetype> starts;
    for (const QString& keyword : keywords) {
        if (keyword.isEmpty() || keyword.contains(QChar(0)))
            continue;
        if (starts.empty()) {
            starts.reserve(names.size() + 1);
            all.reserve(static_cast<qsizetype>(names.size()) * 24);
            for (const QString& name : names) {
                starts.push_back(all.size());
                all += (common::holdsRawBytes(name) ? common::shownText(name) : name).toLower().toUtf8();
                all += '\0';
            }
            starts.push_back(all.size());
        }
        const QByteArray needle = keyword.toLower().toUtf8();
        const char* const begin = all.constData();
        const char* const end = begin + all.size();
        const char* at = begin;
        while (at < end) {
            const void* found = ::memmem(at, static_cast<size_t>(end - at), needle.constData(),
                                         static_cast<size_t>(needle.size()));
            if (!found)
                break;
            const auto next =
                std::upper_bound(starts.begin(), starts.end(), static_cast<const char*>(found) - begin);
            hits << names[static_cast<size_t>(next - starts.begin() - 1)];
            // One entry per name and keyword: go on with the next name.
            at = begin + *next;
        }
    }
    return hits;
}

QStringList scanNamesEqual(const std::vector<QString>& folderFiles, const QStringList& keywords) {
    QStringList hits;
    QSet<QString> exact;
    QHash<QString, QString> byLowerCase;
    for (const QString& keyword : keywords) {
        if (keyword.isEmpty())
            continue;
        if (exact.isEmpty()) {
            exact.reserve(static_cast<qsizetype>(folderFiles.size()));
            byLowerCase.reserve(static_cast<qsizetype>(folderFiles.size()));
            for (const QString& name : folderFiles) {
                exact.insert(name);
                byLowerCase.insert(name.toLower(), name);
            }
            // A name in raw bytes is also found by the text it is shown as, unless a file
            // is really called that.
            for (const QString& name : folderFiles) {
                if (!common::holdsRawBytes(name))
                    continue;
                const QString shown = common::shownText(name).toLower();
                if (!byLowerCase.contains(shown))
                    byLowerCase.insert(shown, name);
            }
        }
        // The entry must name the file as this system spells it, or the window's commands
        // would not find it.
        if (exact.contains(keyword))
            hits << keyword;
        else if (const auto found = byLowerCase.constFind(keyword.toLower()); found != byLowerCase.cend())
            hits << *found;
    }
    return hits;
}

QString scanSummary(qsizetype hits) {
    return QStringLiteral("Pathwick 扫描到以下文件,共 %1 项:").arg(hits);
}

} // namespace pw::viewer
