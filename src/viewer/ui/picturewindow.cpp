/*
 * Shows one picture full-screen on black: showPicture sizes the window to the screen, reads the
 * picture's header size, decodes the picture at its fitted size and then lets reImage place the
 * box. Esc, a double click on the window or a double click on the picture closes it. While it is
 * visible, losing activation or focus takes them back on the next turn of the event loop.
 */
#include "picturewindow.h"

#include "imagebox.h"
#include "viewer/previewrules.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace pw::viewer {

PictureWindow::PictureWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setObjectName(QStringLiteral("frmPicture"));
    // Closing deletes the window, so a closed window is never shown again.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    // Stays hidden until reImage finds a decoded image to show.
    m_image = new ImageBox(this);
    m_image->setObjectName(QStringLiteral("imgPicture"));
    m_image->hide();
    // A double click over the picture reaches the box rather than the window, so the box's own
    // signal closes the window too.
    connect(m_image, &ImageBox::doubleClicked, this, &QWidget::close);

    m_hint = new QLabel(QStringLiteral("按ESC键或双击屏幕以退出"), this);
    m_hint->setObjectName(QStringLiteral("lblExit"));
    QPalette white = m_hint->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_hint->setPalette(white);
    m_hint->move(0, 0);
    m_hint->adjustSize();
}

QSize PictureWindow::screenSize() const {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the size is taken as 800 by 600.
    return screen ? screen->geometry().size() : QSize(800, 600);
}

void PictureWindow::showPicture(const QString& path) {
    const QSize screen = screenSize();
    setGeometry(QRect(QPoint(0, 0), screen));
    showMaximized();
    m_pictureSize = viewer::pictureSize(path);
    // A huge picture is decoded straight to the size it will be shown at.
    const QRect fitted = fitPictureOnScreen(m_pictureSize, screen);
    // An empty header size means the file is no readable picture, so the box gets a null image and
    // reImage hides it. The box is then resized to the picture's own size, which reImage fits to
    // the screen.
    m_image->setImage(m_pictureSize.isEmpty() ? QImage() : decodePicture(path, fitted.size()));
    m_image->resize(m_pictureSize);
    reImage();
    raise();
    activateWindow();
    setFocus();
}

void PictureWindow::reImage() {
    const QRect fitted = fitPictureOnScreen(m_image->size(), screenSize());
    m_image->setGeometry(fitted);
    m_image->setVisible(!m_image->image().isNull());
    m_hint->raise();
}

void PictureWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PictureWindow::mouseDoubleClickEvent(QMouseEvent*) {
    close();
}

void PictureWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The zero timer raises and activates only after this activation change has been handled; a
    // hidden window is left alone.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        QTimer::singleShot(0, this, [this] {
            raise();
            activateWindow();
        });
}

void PictureWindow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (isVisible())
        QTimer::singleShot(0, this, [this] { setFocus(); });
}

} // namespace pw::viewer
