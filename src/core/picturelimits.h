#pragma once

#include <QByteArray>
#include <QString>

namespace pw::core {

// What one picture may claim before any pixel is decoded, for the conversion tool and the
// preview alike. A few bytes can claim a picture of gigabytes; a claim beyond these is refused.
inline constexpr int kLargestPictureSide = 16384;
inline constexpr qint64 kLargestPicturePixels = qint64(256) << 20;

// The refusal shown to the user, with its reason.
QString pictureTooLargeText(const QString& reason);

// Empty when a picture of width × height pixels fits the bounds and a file of fileBytes in
// the named format (the image library's name or Qt's, any case) can hold it; otherwise the
// reason, in Chinese. Each format's coding packs at most so many pixels into one byte of its
// file: a claim beyond that comes from a damaged or forged header.
QString pictureClaimProblem(qint64 width, qint64 height, qint64 fileBytes, const QByteArray& format);

} // namespace pw::core
