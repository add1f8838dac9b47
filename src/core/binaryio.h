#pragma once

#include "common/codepage.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace pw::core {

// The program's binary files are little-endian sequences of three kinds of fields:
// a text field (16-bit unsigned byte count, then that many code-page bytes, no
// terminator), a 16-bit signed integer (flags are -1 or 0) and a 32-bit float.
class BinaryWriter {
public:
    explicit BinaryWriter(const common::CodePage& codePage) : m_codePage(codePage) {}

    // Texts whose encoded form exceeds 65535 bytes are cut to that length: the format
    // cannot hold more.
    void writeText(const QString& text);
    void writeInt16(qint16 value);
    void writeFloat(float value);

    const QByteArray& bytes() const { return m_bytes; }

private:
    const common::CodePage& m_codePage;
    QByteArray m_bytes;
};

// Reads fields until the first one that does not fit into what is left of the device;
// from then on every read fails. A count never allocates more than the device still holds.
class BinaryReader {
public:
    BinaryReader(QIODevice& device, const common::CodePage& codePage)
        : m_device(device), m_codePage(codePage) {}

    bool readText(QString& text);
    bool readInt16(qint16& value);
    bool readFloat(float& value);

    bool atEnd() const { return m_failed || m_device.atEnd(); }

private:
    bool readRaw(char* data, qint64 size);
    qint64 remaining() const;

    QIODevice& m_device;
    const common::CodePage& m_codePage;
    bool m_failed = false;
};

} // namespace pw::core
