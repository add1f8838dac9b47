#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <clocale>
#include <langinfo.h>

namespace entitor {

namespace {

class CountingEncoder : public QStringEncoder {
public:
    using QStringEncoder::QStringEncoder;
    qsizetype invalidCount() const { return state.invalidChars; }
};

bool isAsciiCharset(const QByteArray& name) {
    const QByteArray n = name.toUpper();
    return n.isEmpty() || n == "ANSI_X3.4-1968" || n == "ASCII" || n == "US-ASCII" || n == "C" ||
           n == "POSIX";
}

} // namespace

QByteArray usableCodePage(const QByteArray& name) {
    if (isAsciiCharset(name))
        return "UTF-8";
    if (!QStringEncoder(name.constData()).isValid() || !QStringDecoder(name.constData()).isValid())
        return "UTF-8";
    return name;
}

QByteArray systemCodePage() {
    std::setlocale(LC_ALL, "");
    return usableCodePage(QByteArray(nl_langinfo(CODESET)));
}

QByteArray encodeText(QStringView text, const QByteArray& codePage) {
    const QByteArray name = usableCodePage(codePage);
    QStringEncoder whole(name.constData());
    QByteArray bytes = whole.encode(text);
    if (!whole.hasError())
        return bytes;

    // Codecs substitute in their own way (ICU's windows-1252 writes 0x1A, UTF-8 writes U+FFFD),
    // so redo the text one character at a time and put a plain "?" where one does not fit.
    bytes.clear();
    bytes.reserve(text.size());
    CountingEncoder one(name.constData(), QStringEncoder::Flag::Stateless);
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        qsizetype n = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            n = 2;
        else if (c.isSurrogate()) {
            bytes += '?';
            ++i;
            continue;
        }
        const qsizetype before = one.invalidCount();
        const QByteArray piece = one.encode(text.mid(i, n));
        if (one.invalidCount() == before)
            bytes += piece;
        else
            bytes += '?';
        i += n;
    }
    return bytes;
}

QString decodeText(QByteArrayView bytes, const QByteArray& codePage) {
    // Stateless, so that a sequence cut off at the end of the file counts as invalid.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder local(usableCodePage(codePage).constData(), QStringDecoder::Flag::Stateless);
    return local.decode(bytes);
}

} // namespace entitor
