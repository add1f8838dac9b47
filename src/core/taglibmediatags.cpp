#include "taglibmediatags.h"

#include "common/codepage.h"
#include "common/fileio.h"
#include "common/filenames.h"
#include "core/platform/filesystem.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <taglib/id3v1tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tstring.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::core {

namespace {

constexpr qint64 kTagSize = 128;
constexpr int kTextWidth = 30;
// TagLib always writes the 1.1 layout: 28 comment bytes, a zero, the track number.
constexpr int kCommentWidth = 28;
constexpr int kNoGenre = 255;

// TagLib's own string handler maps bytes one to one onto Latin-1 characters; the encoding
// rule is applied on our side of it, so no process-wide handler has to be swapped in.
TagLib::String bytesAsTagString(const QByteArray& bytes) {
    return TagLib::String(TagLib::ByteVector(bytes.constData(), static_cast<unsigned>(bytes.size())),
                          TagLib::String::Latin1);
}

QByteArray tagStringBytes(const TagLib::String& text) {
    const TagLib::ByteVector bytes = text.data(TagLib::String::Latin1);
    return QByteArray(bytes.data(), bytes.size());
}

class ParsedTag : public TagLib::ID3v1::Tag {
public:
    explicit ParsedTag(const QByteArray& block) {
        parse(TagLib::ByteVector(block.constData(), static_cast<unsigned>(block.size())));
    }
};

bool isAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

QByteArray encodeWhole(const QString& text) {
    QStringEncoder gb18030("GB18030", QStringEncoder::Flag::Stateless);
    if (gb18030.isValid()) {
        const QByteArray bytes = gb18030(text);
        // GB18030 bytes that happen to be well-formed UTF-8 (as "一" is) would read back as
        // other characters, so such texts go out as UTF-8.
        if (!gb18030.hasError() && (isAscii(bytes) || !common::isValidUtf8(bytes)))
            return bytes;
    }
    return text.toUtf8();
}

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

void setError(QString* error, int errorNumber) {
    if (error)
        *error = platform::systemErrorText(errorNumber);
}

// Opens a regular file; a FIFO or device named like an MP3 must not block or be written.
int openRegular(const QString& path, int flags, struct stat* facts, QString* error) {
    const int fd = common::openRegularFileBytes(common::bytesFromName(path).constData(), flags, facts);
    if (fd < 0)
        setError(error, errno);
    return fd;
}

// The tag block at the end of the file, if there is one. "TAG" that ends an APE footer
// ("APETAGEX") is not an ID3 tag.
std::optional<QByteArray> tagBlock(int fd, qint64 fileSize, int* errorNumber) {
    *errorNumber = 0;
    if (fileSize < kTagSize)
        return std::nullopt;
    const qint64 lead = fileSize >= kTagSize + 3 ? 3 : 0;
    QByteArray bytes(kTagSize + lead, '\0');
    errno = 0;
    if (common::readAt(fd, bytes.data(), size_t(bytes.size()), off_t(fileSize - kTagSize - lead)) !=
        bytes.size()) {
        *errorNumber = errno ? errno : EIO;
        return std::nullopt;
    }
    if (lead && bytes.startsWith("APETAGEX"))
        return std::nullopt;
    QByteArray block = bytes.mid(lead);
    if (!block.startsWith("TAG"))
        return std::nullopt;
    return block;
}

} // namespace

QString TagLibMediaTags::decodeText(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    if (common::isValidUtf8(text))
        return QString::fromUtf8(text).trimmed();
    QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
    if (gb18030.isValid()) {
        const QString decoded = gb18030(text);
        if (!gb18030.hasError())
            return decoded.trimmed();
    }
    return QString::fromLatin1(text).trimmed();
}

QByteArray TagLibMediaTags::encodeText(const QString& text, int width) {
    const qsizetype nul = text.indexOf(QChar(0));
    QString kept = nul < 0 ? text : text.left(nul);
    for (;;) {
        QByteArray bytes = encodeWhole(kept);
        if (bytes.size() <= width)
            return bytes;
        kept.chop(kept.size() >= 2 && kept.back().isLowSurrogate() ? 2 : 1);
    }
}

std::optional<Id3v1Tag> TagLibMediaTags::read(const QString& path, QString* error) const {
    struct stat facts {};
    FileCloser file{openRegular(path, O_RDONLY, &facts, error)};
    if (file.fd < 0)
        return std::nullopt;
    int readError = 0;
    const std::optional<QByteArray> block = tagBlock(file.fd, facts.st_size, &readError);
    if (!block) {
        if (readError)
            setError(error, readError);
        return std::nullopt;
    }
    const ParsedTag parsed(*block);
    Id3v1Tag tag;
    tag.title = decodeText(tagStringBytes(parsed.title()));
    tag.artist = decodeText(tagStringBytes(parsed.artist()));
    tag.album = decodeText(tagStringBytes(parsed.album()));
    tag.year = parsed.year() ? QString::number(parsed.year()) : QString();
    tag.comment = decodeText(tagStringBytes(parsed.comment()));
    tag.genre = static_cast<int>(parsed.genreNumber());
    return tag;
}

bool TagLibMediaTags::write(const QString& path, const Id3v1Tag& tag, QString* error) const {
    struct stat facts {};
    FileCloser file{openRegular(path, O_RDWR, &facts, error)};
    if (file.fd < 0)
        return false;
    // A read-only file stays untouched even for a user whom the system would let write it.
    if (!(facts.st_mode & S_IWUSR)) {
        setError(error, EACCES);
        return false;
    }
    const qint64 size = facts.st_size;
    int readError = 0;
    const std::optional<QByteArray> old = tagBlock(file.fd, size, &readError);
    if (readError) {
        setError(error, readError);
        return false;
    }

    TagLib::ID3v1::Tag fresh;
    fresh.setTitle(bytesAsTagString(encodeText(tag.title, kTextWidth)));
    fresh.setArtist(bytesAsTagString(encodeText(tag.artist, kTextWidth)));
    fresh.setAlbum(bytesAsTagString(encodeText(tag.album, kTextWidth)));
    bool isNumber = false;
    const uint year = tag.year.trimmed().toUInt(&isNumber);
    fresh.setYear(isNumber && year <= 9999 ? year : 0);
    fresh.setComment(bytesAsTagString(encodeText(tag.comment, kCommentWidth)));
    // The track number is not ours to drop.
    if (old)
        fresh.setTrack(ParsedTag(*old).track());
    fresh.setGenreNumber(tag.genre >= 0 && tag.genre <= 255 ? static_cast<unsigned>(tag.genre) : kNoGenre);
    const TagLib::ByteVector rendered = fresh.render();
    const QByteArray block(rendered.data(), rendered.size());
    if (block.size() != kTagSize) {
        setError(error, EINVAL);
        return false;
    }

    const qint64 offset = old ? size - kTagSize : size;
    int failure = common::writeAt(file.fd, block.constData(), size_t(block.size()), off_t(offset));
    if (!failure && ::fsync(file.fd) != 0)
        failure = errno;
    if (failure) {
        // Put back what was there, so the file is as it was before.
        const bool restored =
            old ? common::writeAt(file.fd, old->constData(), size_t(old->size()), off_t(offset)) == 0
                : ::ftruncate(file.fd, size) == 0;
        if (restored)
            ::fsync(file.fd);
        setError(error, failure);
        return false;
    }
    return true;
}

} // namespace pw::core
