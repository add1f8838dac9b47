#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace pw::tools {

// The eleven targets of the conversion window, in its order.
enum class PictureFormat { Bmp, Gif, Png, Jpeg, Tiff, Wmf, Emf, Pcx, Tga, Ras, J2k };
QStringList pictureFormatNames(); // "BMP", "GIF", ...

// The TIFF compressions of the window, in its order.
enum class TiffCompression { None, Lzw, Rle, Ccitt3, Ccitt4 };

// The library's name for a picture's format judged by its bytes; empty when it is not one the
// window reads. Names and extensions play no part: a script or text format named .png is no
// picture.
QString pictureFormatOf(const QByteArray& head);

struct ConversionOptions {
    PictureFormat format = PictureFormat::Bmp;
    int quality = 75; // JPEG and JPEG 2000, 0..100
    TiffCompression compression = TiffCompression::None;
};

// A picture read into memory: the first frame of the file. The library is handed the bytes
// with the format named and under resource limits, never the file's name.
class Picture {
public:
    ~Picture();
    Picture(Picture&&) noexcept;
    Picture& operator=(Picture&&) noexcept;

    // Null with error set when the file is no picture of the listed formats or is damaged.
    // A cancel, polled as the library goes, ends the read (null, error empty).
    static std::unique_ptr<Picture> load(const QString& path, QString* error,
                                         const std::atomic_bool* cancel = nullptr);

    int width() const;
    int height() const;
    // A copy no larger than the box, for the preview.
    QImage preview(const QSize& box) const;
    // Writes the picture in the format to a temporary file beside target and renames it into
    // place, so a failure never leaves a damaged target or touches the source.
    // A cancel ends the write the same way, with no target.
    bool save(const QString& target, const ConversionOptions& options, QString* error,
              const std::atomic_bool* cancel = nullptr) const;

private:
    Picture();
    struct Data;
    std::unique_ptr<Data> d;
};

// Pathwick's metafile writers: the picture as one device-independent bitmap record (24-bit).
QByteArray wmfBytes(const QImage& image);
QByteArray emfBytes(const QImage& image);

// Sets the image library's limits for this process; called once before the first picture.
void limitPictureResources();

} // namespace pw::tools
