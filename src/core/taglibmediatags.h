#pragma once

#include "core/mediatag.h"

#include <QByteArray>

namespace pw::core {

// ID3 version 1 tags through TagLib. Tag texts are stored as UTF-8 when that is what the
// bytes are, otherwise as GB18030 (how Chinese players wrote them), otherwise Latin-1; new
// texts go out as GB18030 unless they would read back as something else, then as UTF-8.
// A write touches the file only in its last 128 bytes (or appends them) and puts the old
// bytes back when it cannot finish, so the audio is never at risk.
class TagLibMediaTags : public MediaTags {
public:
    std::optional<Id3v1Tag> read(const QString& path, QString* error = nullptr) const override;
    bool write(const QString& path, const Id3v1Tag& tag, QString* error = nullptr) const override;

    // The text of one tag field's bytes: cut at the first NUL, decoded as above, trimmed.
    static QString decodeText(const QByteArray& bytes);
    // The bytes for a field of `width` bytes: a text too long for it is shortened by whole
    // characters, so the field never ends in half a character.
    static QByteArray encodeText(const QString& text, int width);
};

} // namespace pw::core
