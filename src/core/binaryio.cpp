/*
 * Writes and reads the fixed binary layout of the settings files. Texts are a 16-bit little-endian
 * byte count followed by code-page bytes; flags are little-endian int16 and numbers are
 * little-endian IEEE floats. BinaryReader's failure is sticky, so once it fails, every later read
 * also fails.
 */
#include "binaryio.h"

#include <QtEndian>

#include <cstring>

namespace pw::core {

void BinaryWriter::writeText(const QString& text) {
    QByteArray encoded = m_codePage.encode(text);
    // Texts longer than 65535 encoded bytes are cut to fit the 16-bit count.
    if (encoded.size() > 0xFFFF)
        encoded.truncate(0xFFFF);
    // The count is stored as a bit pattern: 40000 is written as -25536 and read back as 40000
    // through the quint16 cast in readText.
    writeInt16(static_cast<qint16>(static_cast<quint16>(encoded.size())));
    m_bytes.append(encoded);
}

void BinaryWriter::writeInt16(qint16 value) {
    char raw[2];
    qToLittleEndian<qint16>(value, raw);
    m_bytes.append(raw, 2);
}

void BinaryWriter::writeFloat(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char raw[4];
    qToLittleEndian<quint32>(bits, raw);
    m_bytes.append(raw, 4);
}

qint64 BinaryReader::remaining() const {
    if (m_device.isSequential())
        return m_device.bytesAvailable();
    // Sequential devices report what is buffered, while random-access ones report what lies past
    // the current position.
    return m_device.size() - m_device.pos();
}

bool BinaryReader::readRaw(char* data, qint64 size) {
    if (m_failed)
        return false;
    if (size > remaining() || m_device.read(data, size) != size) {
        m_failed = true;
        return false;
    }
    return true;
}

bool BinaryReader::readInt16(qint16& value) {
    char raw[2];
    if (!readRaw(raw, 2))
        return false;
    value = qFromLittleEndian<qint16>(raw);
    return true;
}

bool BinaryReader::readFloat(float& value) {
    char raw[4];
    if (!readRaw(raw, 4))
        return false;
    const quint32 bits = qFromLittleEndian<quint32>(raw);
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool BinaryReader::readText(QString& text) {
    qint16 signedCount = 0;
    if (!readInt16(signedCount))
        return false;
    const qint64 count = static_cast<quint16>(signedCount);
    // The count is checked against the remaining data before allocating, so a corrupt count cannot
    // allocate past the end.
    if (count > remaining()) {
        m_failed = true;
        return false;
    }
    QByteArray bytes(count, Qt::Uninitialized);
    if (!readRaw(bytes.data(), count))
        return false;
    text = m_codePage.decode(bytes);
    return true;
}

} // namespace pw::core
