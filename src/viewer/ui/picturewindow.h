#pragma once

#include <QWidget>

class QLabel;

namespace pw::viewer {

class ImageBox;

// frmPicture: the picture on a black screen, at its own size or shrunk to fit, centred.
// Esc or a double click anywhere closes it; it keeps the focus while it is open.
class PictureWindow : public QWidget {
    Q_OBJECT
public:
    explicit PictureWindow(QWidget* parent = nullptr);

    // Loads the picture (decoded no larger than the screen) and shows the window.
    void showPicture(const QString& path);
    // Fits and centres the loaded picture on the screen.
    void reImage();

    ImageBox* imageBox() const { return m_image; }
    QSize pictureSize() const { return m_pictureSize; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QSize screenSize() const;

    ImageBox* m_image = nullptr;
    QLabel* m_hint = nullptr;
    QSize m_pictureSize;
};

} // namespace pw::viewer
