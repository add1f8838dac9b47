/*
 * Loads a picture file through Magick++ and writes it in another format. Picture::load identifies
 * the format from the first 64 bytes with pictureFormatOf, reads at most 1 GiB, and has the
 * library ping the header so that the claimed size is checked by core::pictureClaimProblem before
 * any pixel is decoded; only the first frame is then decoded into Picture::Data. Picture::save
 * hands most formats to the library, which writes through a duplicated descriptor of an
 * AtomicFileWriter, while WMF and EMF are built here from a 24-bit DIB by wmfBytes and emfBytes.
 * limitPictureResources initialises the library and sets its limits once, before the first decode.
 * A cancel flag is polled by a progress monitor inside the library and between steps here; a
 * cancelled load clears the error and a cancelled save returns false without setting one.
 */
#include "tools/pictures/pictureconversion.h"

#include "common/atomicfile.h"
#include "common/filenames.h"
#include "core/jobs/cancelflag.h"
#include "core/picturelimits.h"
#include "core/platform/entryfacts.h"
#include "core/platform/filesystem.h"
#include "core/platform/storedfile.h"

#include <QtEndian>

#include <Magick++.h>

#include <algorithm>
#include <mutex>
#include <unistd.h>

namespace pw::tools {

namespace {

// 1 GiB; a larger file is refused before it is read.
constexpr qint64 kLargestSource = qint64(1) << 30;

// The length is passed in because several signatures contain zero bytes that would end a C string
// early; a head shorter than the signature never matches.
bool startsWith(const QByteArray& head, const char* magic, int length) {
    return head.size() >= length && std::memcmp(head.constData(), magic, size_t(length)) == 0;
}

// Little-endian: the bytes 0x34 0x12 give 0x1234. The caller makes sure both bytes lie inside the
// array.
quint16 le16(const QByteArray& b, int at) {
    return quint16(quint8(b.at(at)) | quint8(b.at(at + 1)) << 8);
}

quint32 le32(const QByteArray& b, int at) {
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

// A TGA header has no signature, so the 18 header bytes are checked for plausible values instead.
// The colour map type must be 0 or 1, the image type one of the six listed, types 1 and 9 occur
// exactly when the colour map type is 1, and without a map bytes 3 to 7 must all be zero. Width
// and height must be non-zero, the depth one of five values, and the top two bits of byte 17
// clear.
bool looksLikeTga(const QByteArray& h) {
    if (h.size() < 18)
        return false;
    const int colourMapType = quint8(h.at(1));
    const int imageType = quint8(h.at(2));
    const int depth = quint8(h.at(16));
    if (colourMapType > 1 || !(imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                               imageType == 10 || imageType == 11))
        return false;
    if ((imageType == 1 || imageType == 9) != (colourMapType == 1))
        return false;
    if (colourMapType == 0 && (le16(h, 3) != 0 || le16(h, 5) != 0 || h.at(7) != 0))
        return false;
    return le16(h, 12) > 0 && le16(h, 14) > 0 &&
           (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32) &&
           (quint8(h.at(17)) & 0xC0) == 0;
}

// The names the library knows the formats by; RAS is written as SUN. WMF and EMF give an empty
// name because save builds those files itself and never passes them to the library.
std::string magickName(PictureFormat format) {
    switch (format) {
    case PictureFormat::Bmp:
        return "BMP";
    case PictureFormat::Gif:
        return "GIF";
    case PictureFormat::Png:
        return "PNG";
    case PictureFormat::Jpeg:
        return "JPEG";
    case PictureFormat::Tiff:
        return "TIFF";
    case PictureFormat::Pcx:
        return "PCX";
    case PictureFormat::Tga:
        return "TGA";
    case PictureFormat::Ras:
        return "SUN";
    case PictureFormat::J2k:
        return "J2K";
    case PictureFormat::Wmf:
    case PictureFormat::Emf:
        break;
    }
    return {};
}

// Both helpers append their value little-endian, whatever the machine's byte order.
void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A 24-bit bottom-up DIB: the header and the bits, rows padded to four bytes.
void dib(const QImage& source, QByteArray& header, QByteArray& bits) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int width = image.width();
    const int height = image.height();
    const int stride = (width * 3 + 3) & ~3;
    put32(header, 40);
    put32(header, quint32(width));
    put32(header, quint32(height));
    put16(header, 1);
    put16(header, 24);
    put32(header, 0);
    put32(header, quint32(stride) * quint32(height));
    put32(header, 2835);
    put32(header, 2835);
    put32(header, 0);
    put32(header, 0);
    // The array starts zero-filled, so the padding bytes at the end of each row are zero.
    bits = QByteArray(qsizetype(stride) * height, '\0');
    for (int y = 0; y < height; ++y) {
        const uchar* in = image.constScanLine(height - 1 - y);
        char* out = bits.data() + qsizetype(stride) * y;
        for (int x = 0; x < width; ++x) {
            // The red and blue bytes swap places: the DIB stores each pixel in blue, green, red
            // order.
            out[x * 3] = char(in[x * 3 + 2]);
            out[x * 3 + 1] = char(in[x * 3 + 1]);
            out[x * 3 + 2] = char(in[x * 3]);
        }
    }
}

// The library reports each row or so; a false answer makes it stop reading or writing.
MagickCore::MagickBooleanType stopAtCancel(const char*, const MagickCore::MagickOffsetType,
                                           const MagickCore::MagickSizeType, void* cancel) {
    return core::cancelRequested(static_cast<const std::atomic_bool*>(cancel)) ? MagickCore::MagickFalse
                                                                               : MagickCore::MagickTrue;
}

// The library's own texts are English and name its source files; the user reads why in Chinese.
QString readFailure(const Magick::Exception& e) {
    // Only the library's resource-limit error gets its own text; every other error is reported as
    // damaged or incomplete data.
    if (dynamic_cast<const Magick::ErrorResourceLimit*>(&e))
        return QStringLiteral("超出了读图片可用的内存");
    return QStringLiteral("图片数据不完整或有错误");
}

bool writeAtomically(const QString& target, const QByteArray& bytes, QString* error,
                     const std::atomic_bool* cancel) {
    common::AtomicFileWriter file(target);
    // The flag is checked between writing and committing, so a write cancelled at that point is
    // never committed.
    if (!file.open() || !file.write(bytes) || core::cancelRequested(cancel) || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// The eleven formats in the order the user sees them; ICO, CUR and JP2, which pictureFormatOf also
// recognises, are not among them.
QStringList pictureFormatNames() {
    return {QStringLiteral("BMP"),  QStringLiteral("GIF"), QStringLiteral("PNG"), QStringLiteral("JPEG"),
            QStringLiteral("TIFF"), QStringLiteral("WMF"), QStringLiteral("EMF"), QStringLiteral("PCX"),
            QStringLiteral("TGA"),  QStringLiteral("RAS"), QStringLiteral("J2K")};
}

// Fixed signatures are tried first, then BMP by its header size field, then the icon and cursor
// layout, and last PCX and TGA, whose tests are the loosest. The names returned are the library's
// own (SUN for RAS), and unknown data gives an empty string.
QString pictureFormatOf(const QByteArray& head) {
    if (startsWith(head, "\x89PNG\r\n\x1a\n", 8))
        return QStringLiteral("PNG");
    if (startsWith(head, "\xFF\xD8\xFF", 3))
        return QStringLiteral("JPEG");
    if (startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6))
        return QStringLiteral("GIF");
    if (startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4))
        return QStringLiteral("TIFF");
    // "BM" followed by 40 at offset 14 is a BMP; "BM" with any size outside the seven listed goes
    // on to the later tests.
    if (startsWith(head, "BM", 2) && head.size() >= 18) {
        const quint32 infoSize = le32(head, 14);
        if (infoSize == 12 || infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 ||
            infoSize == 108 || infoSize == 124)
            return QStringLiteral("BMP");
    }
    if (startsWith(head, "\x59\xA6\x6A\x95", 4))
        return QStringLiteral("SUN");
    if (startsWith(head, "\xFF\x4F\xFF\x51", 4))
        return QStringLiteral("J2K");
    if (startsWith(head, "\0\0\0\x0CjP  \r\n\x87\n", 12))
        return QStringLiteral("JP2");
    // The six bytes 00 00 01 00 03 00 give ICO with three images; a type word of 2 gives CUR.
    if (head.size() >= 6 && le16(head, 0) == 0 && (le16(head, 2) == 1 || le16(head, 2) == 2) &&
        le16(head, 4) > 0)
        return le16(head, 2) == 1 ? QStringLiteral("ICO") : QStringLiteral("CUR");
    // Byte 0 must be 0x0A, the version byte at most 5, the encoding byte 0 or 1 and the depth byte
    // 1, 2, 4 or 8.
    if (head.size() >= 4 && head.at(0) == 0x0A && quint8(head.at(1)) <= 5 && quint8(head.at(2)) <= 1 &&
        (head.at(3) == 1 || head.at(3) == 2 || head.at(3) == 4 || head.at(3) == 8))
        return QStringLiteral("PCX");
    if (looksLikeTga(head))
        return QStringLiteral("TGA");
    return {};
}

// call_once makes concurrent first loads initialise the library only once and set its limits
// before any of them decodes.
void limitPictureResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // A small file may claim a huge picture: keep what one picture may take bounded. Its
        // pixels stay in memory up to a quarter of the machine's, at most 1 GiB; a larger one
        // goes to a disk cache with room for the largest picture allowed (8 bytes a pixel, a
        // little more with a colour map).
        const qint64 physical = qint64(::sysconf(_SC_PHYS_PAGES)) * qint64(::sysconf(_SC_PAGESIZE));
        // A 16 GiB machine gives a quarter of 4 GiB, capped at 1 GiB; one with 128 MiB gives 32
        // MiB, raised to the 64 MiB floor.
        const qint64 memory = std::clamp<qint64>(physical / 4, qint64(64) << 20, qint64(1) << 30);
        Magick::ResourceLimits::width(size_t(core::kLargestPictureSide));
        Magick::ResourceLimits::height(size_t(core::kLargestPictureSide));
        Magick::ResourceLimits::memory(MagickCore::MagickSizeType(memory));
        Magick::ResourceLimits::map(MagickCore::MagickSizeType(memory));
        Magick::ResourceLimits::disk(MagickCore::MagickSizeType(core::kLargestPicturePixels) * 10);
        // At most sixteen frames may be held in one image list.
        Magick::ResourceLimits::listLength(16);
    });
}

struct Picture::Data {
    mutable Magick::Image image; // saving sets the format's options on it
};

Picture::Picture() : d(std::make_unique<Data>()) {}
Picture::~Picture() = default;
Picture::Picture(Picture&&) noexcept = default;
Picture& Picture::operator=(Picture&&) noexcept = default;

// The path is checked with links followed; anything but a regular file, or a file over 1 GiB, is
// refused before a byte is read. A read that was cut at the cap is refused too, and the format
// found in the head is passed to the library by name rather than left for it to guess.
std::unique_ptr<Picture> Picture::load(const QString& path, QString* error, const std::atomic_bool* cancel) {
    int failure = 0;
    const std::optional<platform::EntryFacts> facts =
        platform::entryFacts(path, platform::FollowLinks::Yes, &failure);
    if (!facts) {
        *error = platform::systemErrorText(failure);
        return nullptr;
    }
    // A FIFO or a device would block for ever; a huge file is no picture of ours.
    if (!facts->isFile() || facts->size > kLargestSource) {
        *error = QStringLiteral("不是图片文件");
        return nullptr;
    }
    const platform::BoundedRead read = platform::readRegularFile(path, kLargestSource);
    if (!read.ok || read.cut) {
        *error = read.ok ? QStringLiteral("不是图片文件") : read.error;
        return nullptr;
    }
    const QByteArray& bytes = read.bytes;
    const QString format = pictureFormatOf(bytes.left(64));
    if (format.isEmpty()) {
        *error = QStringLiteral("不支持这个格式");
        return nullptr;
    }
    limitPictureResources();
    const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
    // The header's claim is weighed before a pixel is decoded: some readers make room for the
    // whole picture before they find the data missing.
    try {
        // ping reads the header alone; with subImage 0 and subRange 1 only the first frame's size
        // is asked for, and pictureClaimProblem weighs those columns and rows against the byte
        // count and the format.
        Magick::Image probe;
        probe.quiet(true);
        probe.subImage(0);
        probe.subRange(1);
        probe.magick(format.toStdString());
        probe.ping(blob);
        const QString problem = core::pictureClaimProblem(qint64(probe.columns()), qint64(probe.rows()),
                                                          bytes.size(), format.toLatin1());
        if (!problem.isEmpty()) {
            *error = core::pictureTooLargeText(problem);
            return nullptr;
        }
    } catch (const Magick::Exception& e) {
        *error = core::pictureTooLargeText(readFailure(e));
        return nullptr;
    }
    auto picture = std::unique_ptr<Picture>(new Picture);
    try {
        Magick::Image& image = picture->d->image;
        image.quiet(true);
        image.subImage(0); // the first frame of a multi-frame file
        image.subRange(1);
        // The monitor is installed only when there is a flag; the cast is needed because the
        // callback receives a plain void pointer, and stopAtCancel only reads through it.
        if (cancel)
            MagickCore::SetImageInfoProgressMonitor(image.imageInfo(), stopAtCancel,
                                                    const_cast<std::atomic_bool*>(cancel));
        image.read(blob, Magick::Geometry(), format.toStdString());
        // A read the monitor stopped may return without throwing, so the flag is checked again; a
        // cancelled load clears the error.
        if (core::cancelRequested(cancel)) {
            error->clear();
            return nullptr;
        }
        // A picture that decodes to no columns or no rows is reported as damaged.
        if (image.columns() == 0 || image.rows() == 0) {
            *error = QStringLiteral("图片已损坏");
            return nullptr;
        }
    } catch (const Magick::Exception& e) {
        *error = core::cancelRequested(cancel) ? QString() : core::pictureTooLargeText(readFailure(e));
        return nullptr;
    }
    // Later work on the picture sets its own monitor or none.
    MagickCore::SetImageInfoProgressMonitor(picture->d->image.imageInfo(), nullptr, nullptr);
    MagickCore::SetImageProgressMonitor(picture->d->image.image(), nullptr, nullptr);
    return picture;
}

int Picture::width() const {
    return int(d->image.columns());
}

int Picture::height() const {
    return int(d->image.rows());
}

// Works on a copy, so the loaded picture is never shrunk. Only a picture larger than the box is
// reduced, with the library keeping the aspect ratio: 4000 × 3000 into a 400 × 400 box gives 400 ×
// 300. Any library error returns a null image.
QImage Picture::preview(const QSize& box) const {
    try {
        Magick::Image copy = d->image;
        if (int(copy.columns()) > box.width() || int(copy.rows()) > box.height()) {
            Magick::Geometry fit(size_t(box.width()), size_t(box.height()));
            copy.thumbnail(fit);
        }
        QImage image(int(copy.columns()), int(copy.rows()), QImage::Format_RGBA8888);
        // The pixels are copied as four bytes each, red, green, blue, alpha, straight into the
        // QImage's buffer, matching Format_RGBA8888.
        copy.write(0, 0, copy.columns(), copy.rows(), "RGBA", Magick::CharPixel, image.bits());
        return image;
    } catch (const Magick::Exception&) {
        return {};
    }
}

bool Picture::save(const QString& target, const ConversionOptions& options, QString* error,
                   const std::atomic_bool* cancel) const {
    try {
        // WMF and EMF are built here: the pixels are copied row by row as RGB into a QImage, and a
        // null QImage means its memory could not be had, reported as ENOMEM.
        if (options.format == PictureFormat::Wmf || options.format == PictureFormat::Emf) {
            QImage image(int(d->image.columns()), int(d->image.rows()), QImage::Format_RGB888);
            if (image.isNull()) {
                *error = platform::systemErrorText(ENOMEM);
                return false;
            }
            for (int y = 0; y < image.height(); ++y) {
                // The flag is polled every 256 rows; a cancel returns false without an error text.
                if (y % 256 == 0 && core::cancelRequested(cancel))
                    return false;
                d->image.write(0, y, d->image.columns(), 1, "RGB", Magick::CharPixel, image.scanLine(y));
            }
            // The WMF fields hold 16-bit signed sizes, so a side over 32767 is refused; the check
            // comes after the copy.
            if (options.format == PictureFormat::Wmf && (image.width() > 32767 || image.height() > 32767)) {
                *error = QStringLiteral("图片太大，WMF 文件最多 32767 × 32767 像素");
                return false;
            }
            return writeAtomically(target,
                                   options.format == PictureFormat::Wmf ? wmfBytes(image) : emfBytes(image),
                                   error, cancel);
        }
        // Setting options on a shared image would copy all its pixels first; only the 1-bit
        // TIFF compressions change pixels, and they work on a copy.
        const bool bilevel = options.format == PictureFormat::Tiff &&
                             options.compression != TiffCompression::None &&
                             options.compression != TiffCompression::Lzw;
        Magick::Image copy;
        if (bilevel)
            copy = d->image;
        Magick::Image& out = bilevel ? copy : d->image;
        // For every other format the options are set on the stored image itself, so they stay on
        // it until the next save sets its own.
        out.magick(magickName(options.format));
        if (options.format == PictureFormat::Jpeg || options.format == PictureFormat::J2k)
            out.quality(size_t(qBound(1, options.quality, 100))); // 0 would mean "the default"
        if (options.format == PictureFormat::Tiff) {
            switch (options.compression) {
            case TiffCompression::None:
                out.compressType(Magick::NoCompression);
                break;
            case TiffCompression::Lzw:
                out.compressType(Magick::LZWCompression);
                break;
            case TiffCompression::Rle:
                out.compressType(Magick::RLECompression);
                break;
            case TiffCompression::Ccitt3:
                out.compressType(Magick::FaxCompression);
                break;
            case TiffCompression::Ccitt4:
                out.compressType(Magick::Group4Compression);
                break;
            }
            if (bilevel)
                out.type(Magick::BilevelType);
        }
        // The library writes straight into the temporary file through a descriptor of its
        // own, named by number: no part of the user's path ever reaches it as a name.
        common::AtomicFileWriter file(target);
        if (!file.open()) {
            *error = file.errorString();
            return false;
        }
        // The library gets a duplicate, so Closer can close that descriptor without closing the
        // one the writer commits through.
        const int fd = ::dup(file.fd());
        if (fd < 0) {
            *error = platform::systemErrorText(errno);
            return false;
        }
        // The library leaves a descriptor it was handed open: it is ours to close, also when
        // the write throws.
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        // The flag may go before the picture does.
        struct Monitor {
            Magick::Image& image;
            ~Monitor() { MagickCore::SetImageProgressMonitor(image.image(), nullptr, nullptr); }
        } monitor{out};
        // Without a flag no monitor is installed, and Monitor's destructor removes whichever one
        // is set when the function leaves, by return or by exception.
        MagickCore::SetImageProgressMonitor(out.image(), cancel ? stopAtCancel : nullptr,
                                            const_cast<std::atomic_bool*>(cancel));
        // The prefix forces the format, so a name such as PNG:fd:12 writes PNG to descriptor 12.
        out.write(magickName(options.format) + ":fd:" + std::to_string(fd));
        // A write the monitor stopped may not throw: its temporary file must not take the name.
        if (core::cancelRequested(cancel))
            return false;
        // Only a finished, uncancelled write is committed to the target name.
        if (!file.commit()) {
            *error = file.errorString();
            return false;
        }
        return true;
    } catch (const Magick::Exception& e) {
        *error = core::cancelRequested(cancel) ? QString()
                 : dynamic_cast<const Magick::ErrorResourceLimit*>(&e)
                     ? QStringLiteral("超出了转换图片可用的内存")
                     : QStringLiteral("图片库无法写出这种格式的图片");
        return false;
    }
}

// Sizes in the records are counted in 16-bit words. A 2 × 1 picture has a 40-byte header and 8
// bytes of bits, 24 words together, so the StretchDIB record takes 3 + 2 + 1 + 8 + 24 = 38 words.
QByteArray wmfBytes(const QImage& image) {
    QByteArray header;
    QByteArray bits;
    dib(image, header, bits);
    const qint16 width = qint16(image.width());
    const qint16 height = qint16(image.height());
    QByteArray records;
    // SetWindowOrg, SetWindowExt, StretchDIB, EOF.
    put32(records, 5);
    put16(records, 0x020B);
    put16(records, 0);
    put16(records, 0);
    put32(records, 5);
    put16(records, 0x020C);
    put16(records, quint16(height));
    put16(records, quint16(width));
    // 3 words for the size and function, 2 for the raster operation, 1 for the colour usage and 8
    // for the coordinates, then the DIB rounded up to whole words.
    const quint32 stretchWords = quint32(3 + 2 + 1 + 8 + (header.size() + bits.size() + 1) / 2);
    put32(records, stretchWords);
    put16(records, 0x0F43);
    put32(records, 0x00CC0020); // SRCCOPY
    put16(records, 0);          // DIB_RGB_COLORS
    put16(records, quint16(height));
    put16(records, quint16(width));
    put16(records, 0);
    put16(records, 0);
    put16(records, quint16(height));
    put16(records, quint16(width));
    put16(records, 0);
    put16(records, 0);
    records += header + bits;
    // One zero byte pads an odd-sized DIB to a whole word, matching the rounding in stretchWords.
    if ((header.size() + bits.size()) % 2)
        records.append('\0');
    // The last record is three words: its size and a zero function.
    put32(records, 3);
    put16(records, 0);

    QByteArray out;
    // The placeable header, with its checksum over the ten words before it.
    put32(out, 0x9AC6CDD7);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(width));
    put16(out, quint16(height));
    put16(out, 96);
    put32(out, 0);
    quint16 sum = 0;
    // The checksum is the XOR of the ten 16-bit words written so far, the first 20 bytes of the
    // file.
    for (int i = 0; i < 10; ++i)
        sum ^= le16(out, i * 2);
    put16(out, sum);
    // The header after the checksum is nine words long, which is why the file size in words is 9
    // plus the records' words; the StretchDIB record's word count follows it.
    put16(out, 1);
    put16(out, 9);
    put16(out, 0x0300);
    put32(out, quint32(9 + records.size() / 2));
    put16(out, 0);
    put32(out, stretchWords);
    put16(out, 0);
    return out + records;
}

// Three records whose sizes are in bytes: a header of 88, the StretchDIBits record of 80 bytes
// plus the DIB, and an end record of 20. A 2 × 1 picture's DIB of 48 bytes gives 128 for the
// second and 88 + 128 + 20 = 236 in total.
QByteArray emfBytes(const QImage& image) {
    QByteArray header;
    QByteArray bits;
    dib(image, header, bits);
    const quint32 width = quint32(image.width());
    const quint32 height = quint32(image.height());
    const quint32 stretchSize = 80 + quint32(header.size() + bits.size());
    const quint32 total = 88 + stretchSize + 20;
    QByteArray out;
    put32(out, 1); // EMR_HEADER
    put32(out, 88);
    // The bounds are inclusive, so a 2 × 1 picture gives 0, 0, 1, 0.
    for (quint32 v : {0u, 0u, width - 1, height - 1}) // bounds
        put32(out, v);
    // The frame in 0.01 mm at 96 dots per inch.
    for (quint32 v : {0u, 0u, quint32(width * 2540.0 / 96), quint32(height * 2540.0 / 96)})
        put32(out, v);
    put32(out, 0x464D4520);
    put32(out, 0x10000);
    put32(out, total);
    put32(out, 3); // records
    put16(out, 1);
    put16(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 1920); // the reference device in pixels and millimetres
    put32(out, 1080);
    put32(out, 508);
    put32(out, 286);

    put32(out, 81); // EMR_STRETCHDIBITS
    put32(out, stretchSize);
    for (quint32 v : {0u, 0u, width - 1, height - 1})
        put32(out, v);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, width);
    put32(out, height);
    // The DIB header starts 80 bytes into the record, right after the fixed fields, and the bits
    // follow it directly.
    put32(out, 80);
    put32(out, quint32(header.size()));
    put32(out, 80 + quint32(header.size()));
    put32(out, quint32(bits.size()));
    put32(out, 0);          // DIB_RGB_COLORS
    put32(out, 0x00CC0020); // SRCCOPY
    put32(out, width);
    put32(out, height);
    out += header + bits;

    // The end record's last field repeats its own size of 20.
    put32(out, 14); // EMR_EOF
    put32(out, 20);
    put32(out, 0);
    put32(out, 16);
    put32(out, 20);
    return out;
}

} // namespace pw::tools
