#include "imagebox.h"

#include "core/picturelimits.h"
#include "core/platform/storedfile.h"

#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace pw::viewer {

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ImageBox::setImage(const QImage& image) {
    m_image = image;
    update();
}

void ImageBox::paintEvent(QPaintEvent*) {
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_image);
}

void ImageBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void ImageBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

namespace {

// The file's own format, recognised from its first bytes; empty when it is none we read.
QByteArray contentFormat(QFile& file) {
    const QByteArray format = QImageReader::imageFormat(&file);
    if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format))
        return {};
    file.seek(0);
    return format;
}

// Opens the picture file and names its format by its content; empty when it is none.
QByteArray openPicture(const QString& path, QFile& file) {
    // By descriptor, so a name in raw bytes opens, and only a regular file: a FIFO would
    // block the preview for ever.
    file.setFileName(path);
    if (!platform::openRegularFile(file))
        return {};
    return contentFormat(file);
}

// A header claiming more than a picture may be, or more than its file can hold, is no picture
// to decode: a few bytes could otherwise take gigabytes. A reader that cannot tell the size
// before decoding is held by the image allocation limit instead.
bool claimFits(QImageReader& reader, const QFile& file, const QByteArray& format) {
    const QSize size = reader.size();
    return !size.isValid() ||
           core::pictureClaimProblem(size.width(), size.height(), file.size(), format).isEmpty();
}

} // namespace

QImage decodePicture(const QString& path, QSize size) {
    QFile file;
    const QByteArray format = openPicture(path, file);
    if (format.isEmpty())
        return {};
    QImageReader reader(&file, format);
    reader.setAutoTransform(true);
    if (!claimFits(reader, file, format))
        return {};
    if (size.isValid() && !size.isEmpty() && reader.size().isValid())
        reader.setScaledSize(size);
    return reader.read();
}

QSize pictureSize(const QString& path) {
    QFile file;
    const QByteArray format = openPicture(path, file);
    if (format.isEmpty())
        return {};
    QImageReader reader(&file, format);
    reader.setAutoTransform(true);
    if (!claimFits(reader, file, format))
        return {};
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

} // namespace pw::viewer
