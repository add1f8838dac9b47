#include "core/picturelimits.h"

namespace pw::core {

namespace {

// The most pixels one byte of the file can stand for, with room to spare: run-length codings
// repeat one value some hundred times, deflate and LZW reach some thousands of pixels per byte
// at one bit a pixel, JPEG and JPEG 2000 with arithmetic coding more.
qint64 pixelsPerByte(const QByteArray& format) {
    const QByteArray name = format.toLower();
    if (name == "tga")
        return 128;
    if (name == "pcx")
        return 256;
    if (name == "sun" || name == "ras")
        return 2048;
    if (name == "gif")
        return 8192;
    if (name == "png")
        return 16384;
    return 65536;
}

} // namespace

QString pictureTooLargeText(const QString& reason) {
    return QStringLiteral("图片过大或已损坏: ") + reason;
}

QString pictureClaimProblem(qint64 width, qint64 height, qint64 fileBytes, const QByteArray& format) {
    const QString size = QStringLiteral("%1 × %2 像素").arg(width).arg(height);
    if (width <= 0 || height <= 0)
        return QStringLiteral("图片的宽或高为 0");
    if (width > kLargestPictureSide || height > kLargestPictureSide)
        return QStringLiteral("%1,宽和高最多 %2 像素").arg(size).arg(kLargestPictureSide);
    if (width * height > kLargestPicturePixels)
        return QStringLiteral("%1,最多 %2 百万像素").arg(size).arg(kLargestPicturePixels >> 20);
    if (width * height > qMax<qint64>(fileBytes, 0) * pixelsPerByte(format))
        return QStringLiteral("%1,文件却只有 %2 字节").arg(size).arg(fileBytes);
    return {};
}

} // namespace pw::core
