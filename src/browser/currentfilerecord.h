#pragma once

#include <QDateTime>
#include <QString>

namespace pw::browser {

// The current file as the information panel last described it: what the commands and tool
// windows read when they speak of "the current file".
struct CurrentFileRecord {
    QString path;      // full path; empty when the shown folder has no current file
    QString extension; // after the last ".", lower-cased; empty when there is none
    qint64 size = 0;
    QDateTime modified;
    QString attributeText; // "存档,隐藏,只读", "普通"
    QString sizeText;      // "1.5 KB"

    bool isEmpty() const { return path.isEmpty(); }
    bool isMp3() const { return extension == QLatin1String("mp3"); }
    bool operator==(const CurrentFileRecord&) const = default;
};

} // namespace pw::browser
