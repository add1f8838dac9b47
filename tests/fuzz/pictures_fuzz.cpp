// Pictures from any file: a load either fails with a reason or gives a picture within the
// bounds the tools allow, whose preview fits its box.
#include "core/picturelimits.h"
#include "fuzzsupport.h"
#include "tools/pictures/pictureconversion.h"

#include <QBuffer>
#include <QImage>

using namespace pw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    // The input is written with no suffix, so no extension names its format.
    const std::unique_ptr<tools::Picture> picture = tools::Picture::load(fuzz::scratchFile(bytes), &error);
    if (!picture) {
        fuzz::check(!error.isEmpty(), "a picture failed to load without a reason", bytes.left(64));
        return 0;
    }
    // Both sides must be positive and no larger than kLargestPictureSide.
    fuzz::check(picture->width() > 0 && picture->height() > 0 &&
                    picture->width() <= core::kLargestPictureSide &&
                    picture->height() <= core::kLargestPictureSide,
                "a loaded picture has no pixels", bytes.left(64));
    // Widening to qint64 before multiplying keeps the product from overflowing: two sides of 50000
    // give 2.5 billion, beyond int.
    fuzz::check(qint64(picture->width()) * picture->height() <= core::kLargestPicturePixels,
                "a loaded picture is beyond the pixel bound", bytes.left(64));
    // Only that neither side passes 64 is checked, not that the shape is kept.
    const QImage preview = picture->preview(QSize(64, 64));
    fuzz::check(preview.width() <= 64 && preview.height() <= 64, "the preview is larger than its box");
    return 0;
}

std::vector<QByteArray> fuzzSeeds() {
    // A 7 by 5 picture with one yellow pixel keeps the seeds small and not all one colour.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(qRgb(30, 120, 200));
    image.setPixel(3, 2, qRgb(255, 255, 0));
    std::vector<QByteArray> seeds;
    for (const char* format : {"PNG", "BMP", "GIF", "JPEG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // A format this build cannot write is left out, not treated as a failure.
        if (image.save(&buffer, format))
            seeds.push_back(bytes);
    }
    // Headers that claim far more than their bytes hold.
    seeds.push_back(QByteArray::fromHex("00010100000000000000ffd8ff107f131800"));
    seeds.push_back(QByteArray::fromHex("010101ebeb4fff51eb000000050b5020200d00"));
    return seeds;
}
