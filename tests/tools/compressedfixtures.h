#pragma once

#include <QByteArray>
#include <QList>

namespace pw::testing {

// Writers of the compressed installation formats, so tests need no outside compressor.
// The LZSS stream of SZDD and KWAJ method 2; they differ in where the window starts.
QByteArray lzssCompress(const QByteArray& data, int startBack);
QByteArray szddFile(const QByteArray& data, quint32 claimedLength);
QByteArray szddFile(const QByteArray& data);
QByteArray kwajFile(const QByteArray& data);
struct CabMember {
    QByteArray name;
    QByteArray data;
};
// An uncompressed cabinet; blocks of at most 32 KiB as the format wants.
QByteArray cabFile(const QList<CabMember>& members);

} // namespace pw::testing
