#pragma once

#include "common/codepage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pw::tools {

// Length of the longest prefix of complete, well-formed UTF-8 sequences. invalid is set when
// the scan stopped at a malformed sequence rather than at one the data cuts short.
qsizetype utf8ValidPrefix(QByteArrayView bytes, bool* invalid);
bool isWellFormedUtf8(QByteArrayView bytes);

// How a user's document is read and written back: UTF-8 when its bytes are UTF-8 (or it
// starts with a UTF-8 byte order mark), otherwise the code page.
struct DocumentEncoding {
    bool utf8 = true;
    common::CodePage codePage = common::CodePage::utf8();

    QString decode(QByteArrayView bytes) const;
    QByteArray encode(QStringView text) const;
    // The name a web page's charset gives it: gb2312 for GBK, utf-8 for UTF-8.
    QByteArray charsetName() const;
};

// Bytes the code page cannot decode become U+DC00 + byte, and go back to the same byte on
// encoding, so a line with stray bytes survives a conversion of its other characters.
QString decodeKeepingBytes(QByteArrayView bytes, const common::CodePage& codePage);
QByteArray encodeKeepingBytes(QStringView text, const common::CodePage& codePage);

} // namespace pw::tools
