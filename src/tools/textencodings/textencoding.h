#pragma once

#include "common/codepage.h"
#include "common/documentencoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace pw::tools {

using common::isWellFormedUtf8;
using common::utf8ValidPrefix;

// How a user's document is read and written back: the encoding it was read in.
struct DocumentEncoding {
    bool utf8 = true;
    common::CodePage codePage = common::CodePage::utf8();

    static DocumentEncoding of(const common::CodePage& codePage) { return {codePage.isUtf8(), codePage}; }

    QString decode(QByteArrayView bytes) const;
    QByteArray encode(QStringView text) const;
    // The name a web page's charset gives it: gb2312 for GBK, utf-8 for UTF-8.
    QByteArray charsetName() const;
};

// Bytes the code page cannot decode become U+DC00 + byte, and go back to the same byte on
// encoding, so a line with stray bytes survives a conversion of its other characters.
// Decoding takes time in proportion to the bytes, however many of them are stray: the
// converters are set up once and every character's bytes are learnt once, so one codec
// should serve all the lines of a file.
class ByteKeepingCodec {
public:
    explicit ByteKeepingCodec(const common::CodePage& codePage);
    ~ByteKeepingCodec();
    ByteKeepingCodec(const ByteKeepingCodec&) = delete;
    ByteKeepingCodec& operator=(const ByteKeepingCodec&) = delete;

    QString decode(QByteArrayView bytes);
    QByteArray encode(QStringView text);

private:
    struct Converters;
    // The bytes the code page writes for the character; empty when it cannot write it.
    QByteArrayView bytesOf(char32_t c);
    QString decodeSlowly(QByteArrayView bytes);

    common::CodePage m_codePage;
    std::unique_ptr<Converters> m_converters;
};

QString decodeKeepingBytes(QByteArrayView bytes, const common::CodePage& codePage);
QByteArray encodeKeepingBytes(QStringView text, const common::CodePage& codePage);

} // namespace pw::tools
