#pragma once

// The same short document in the encodings users bring, for every reader of user documents.
// Each reader is run over the table; a case with chosen set is one the user picked by hand.

#include "common/codepage.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pw::testing {

struct DocumentCase {
    const char* name;
    QByteArray bytes;
    const char* locale;
    const char* chosen; // nullptr: left to the reader
    const char* encoding;
    QString text;
};

inline QString documentText() {
    return QString::fromUtf8("第一行，甲𠀀\r\n第二行");
}

inline QList<DocumentCase> documentCases() {
    using common::CodePage;
    const QString text = documentText();
    const QString traditional = QString::fromUtf8("繁體，中文\r\n第二行");
    // Invalid in UTF-8 and in GB18030 (0xFF begins nothing): the locale's code page reads it.
    const QByteArray invalid = "\xFF" + CodePage("GBK").encode(QString::fromUtf8("乙，丙"));
    return {
        {"utf8", text.toUtf8(), "UTF-8", nullptr, "UTF-8", text},
        {"utf8Mark", "\xEF\xBB\xBF" + text.toUtf8(), "UTF-8", nullptr, "UTF-8", text},
        {"gbk", CodePage("GBK").encode(QString(text).remove(QString::fromUcs4(U"\U00020000", 1))), "UTF-8",
         nullptr, "GB18030", QString(text).remove(QString::fromUcs4(U"\U00020000", 1))},
        {"gb18030FourByte", CodePage("GB18030").encode(text), "UTF-8", nullptr, "GB18030", text},
        {"big5Chosen", CodePage("Big5").encode(traditional), "UTF-8", "Big5", "Big5", traditional},
        {"invalidInAll", invalid, "GBK", nullptr, "GBK", CodePage("GBK").decode(invalid)},
    };
}

} // namespace pw::testing
