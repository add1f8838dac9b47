#pragma once

#include <QImage>
#include <QWidget>

namespace pw::viewer {

// A picture stretched to the box's size, as the preview and the full-screen window show it.
class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    void clear() { setImage(QImage()); }

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage m_image;
};

// Reads a picture for showing: only a regular file, only a format recognised from its
// content, decoded straight to the given size (the picture's own size when size is empty).
QImage decodePicture(const QString& path, QSize size);
// The picture's own size, from its header; empty when it is no picture we read.
QSize pictureSize(const QString& path);

} // namespace pw::viewer
