/*
 * Lets gtest print Qt strings, string lists and URLs readably in failure messages, with each
 * string quoted.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <ostream>

// Readable gtest failure messages for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    // For example {"a", "b"}: a comma goes before every element but the first.
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *out << '}';
}
inline void PrintTo(const QUrl& url, std::ostream* out) {
    *out << url.toString().toStdString();
}
