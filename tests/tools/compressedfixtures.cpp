/*
 * Builds SZDD, KWAJ and cabinet files in memory, so tests can feed them to the expander.
 * lzssCompress produces the LZSS stream shared by the two single-file formats. szddFile and
 * kwajFile put their headers in front of it and pass the window start that each format uses.
 * cabFile works out every offset first and then writes a header, one folder, the file entries and
 * the stored data blocks, so the sizes in the header agree with what follows. All multi-byte
 * fields are appended little-endian through put16 and put32.
 */
#include "compressedfixtures.h"

#include <QtEndian>

namespace pw::testing {

namespace {

void put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

QByteArray lzssCompress(const QByteArray& data, int startBack) {
    // Greedy, looking back over the last few hundred bytes only: small fixtures, and every
    // match the decoder must resolve through its window.
    QByteArray window(4096, ' ');
    // The window is filled with spaces, and writing starts startBack bytes before its end: at 4080
    // for SZDD (16) and at 4078 for KWAJ (18).
    int pos = 4096 - startBack;
    QByteArray out;
    qsizetype i = 0;
    while (i < data.size()) {
        // Each group is a control byte followed by up to eight items. Its place is reserved here
        // and filled in once the kind of each item is known.
        const qsizetype controlAt = out.size();
        out.append('\0');
        quint8 control = 0;
        for (int bit = 0; bit < 8 && i < data.size(); ++bit) {
            int bestLength = 0;
            int bestStart = 0;
            // Starting 18 back keeps the longest compared run, start to start+17, wholly behind
            // pos. So no compared byte is one that this match would itself write.
            for (int back = 18; back < 600; ++back) {
                const int start = (pos - back) & 4095;
                int length = 0;
                while (length < 18 && i + length < data.size() &&
                       window[(start + length) & 4095] == data[i + length])
                    ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestStart = start;
                }
            }
            if (bestLength >= 3) {
                // The token packs a 12-bit window position and the length minus three. For
                // example, start 0xABC with length 5 gives the bytes 0xBC and 0xA2.
                out.append(char(bestStart & 0xFF));
                out.append(char(((bestStart >> 4) & 0xF0) | (bestLength - 3)));
                for (int k = 0; k < bestLength; ++k) {
                    window[pos] = data[i++];
                    pos = (pos + 1) & 4095;
                }
            } else {
                control |= quint8(1u << bit);
                out.append(data[i]);
                window[pos] = data[i++];
                pos = (pos + 1) & 4095;
            }
        }
        out[controlAt] = char(control);
    }
    return out;
}

QByteArray szddFile(const QByteArray& data, quint32 claimedLength) {
    // The header is 14 bytes: the 8-byte signature, two single bytes and the 32-bit expanded
    // length. Tests may set that length apart from data.size() to make a header that lies.
    QByteArray out("SZDD\x88\xF0\x27\x33", 8);
    out.append('A');
    out.append('_');
    put32(out, claimedLength);
    return out + lzssCompress(data, 16);
}

QByteArray szddFile(const QByteArray& data) {
    return szddFile(data, quint32(data.size()));
}

QByteArray kwajFile(const QByteArray& data) {
    QByteArray out("KWAJ\x88\xF0\x27\xD1", 8);
    put16(out, 2);  // the SZDD method
    put16(out, 18); // data offset
    put16(out, 1);  // a length header follows
    put32(out, quint32(data.size()));
    // KWAJ's window starts two bytes earlier than SZDD's.
    return out + lzssCompress(data, 18);
}

QByteArray cabFile(const QList<CabMember>& members) {
    QByteArray all;
    for (const CabMember& member : members)
        all += member.data;
    // The block count rounds up: 100000 bytes make 4 blocks, three full ones and one of 1696
    // bytes. No members make no blocks.
    const int blockSize = 32768;
    const int blocks = int((all.size() + blockSize - 1) / blockSize);
    // The 36-byte header is followed by the one 8-byte folder entry, so the file entries start at
    // 44. Each entry takes 16 fixed bytes plus its name and a terminating zero.
    const quint32 filesAt = 36 + 8;
    quint32 filesSize = 0;
    for (const CabMember& member : members)
        filesSize += 16 + quint32(member.name.size()) + 1;
    const quint32 dataAt = filesAt + filesSize;
    const quint32 total = dataAt + quint32(blocks) * 8 + quint32(all.size());

    QByteArray out("MSCF", 4);
    put32(out, 0);
    put32(out, total);
    put32(out, 0);
    put32(out, filesAt);
    put32(out, 0);
    out.append(char(3));
    out.append(char(1));
    put16(out, 1); // folders
    put16(out, quint16(members.size()));
    put16(out, 0); // flags
    put16(out, 0x1234);
    put16(out, 0);
    // The one folder, stored without compression.
    put32(out, dataAt);
    put16(out, quint16(blocks));
    put16(out, 0);
    quint32 offset = 0;
    for (const CabMember& member : members) {
        put32(out, quint32(member.data.size()));
        put32(out, offset);
        put16(out, 0);
        put16(out, 0x5821); // 2024-01-01
        put16(out, 0);
        put16(out, 0x20);
        out += member.name;
        out.append('\0');
        offset += quint32(member.data.size());
    }
    for (int b = 0; b < blocks; ++b) {
        const QByteArray block = all.mid(qsizetype(b) * blockSize, blockSize);
        put32(out, 0); // no checksum
        put16(out, quint16(block.size()));
        put16(out, quint16(block.size()));
        out += block;
    }
    return out;
}

} // namespace pw::testing
