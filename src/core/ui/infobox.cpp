#include "infobox.h"

#include "../mainwindowaccess.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace pw::core {

InfoBox::InfoBox(QWidget* owner, bool topmost)
    : QDialog(owner,
              Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmInfoBox"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(3915), twipsToPixels(1635));
    setCursor(Qt::WaitCursor);

    m_lblInfo = new QLabel(this);
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setAlignment(Qt::AlignCenter);
    m_lblInfo->setWordWrap(true);
    m_lblInfo->setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblInfo);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer"));
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &QDialog::close);

    if (topmost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);

    const QRect area = owner ? owner->frameGeometry() : QApplication::primaryScreen()->availableGeometry();
    move(area.center() - rect().center());
}

void InfoBox::setText(const QString& text) {
    m_lblInfo->setText(text);
    QApplication::processEvents();
}

QPointer<InfoBox> showInfoBox(const QString& text, const QString& caption, bool modal, int intervalMs,
                              QWidget* owner, bool topmost) {
    QPointer<InfoBox> box = new InfoBox(owner, topmost);
    box->lblInfo()->setText(text);
    QApplication::processEvents();
    box->setWindowTitle(caption);
    QApplication::processEvents();
    if (intervalMs != 0 && box) {
        box->timer()->stop();
        box->timer()->setInterval(intervalMs);
        box->timer()->start();
        QApplication::processEvents();
    }
    if (!box)
        return box;
    if (modal) {
        box->exec();
    } else {
        box->show();
        QApplication::processEvents();
    }
    return box;
}

void setWindowOnTop(QWidget* window, bool onTop) {
    if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const QRect geometry = window->geometry();
    const bool visible = window->isVisible();
    // Changing window flags recreates the native window; keep its place and visibility.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window->setGeometry(geometry);
    if (visible)
        window->show();
}

} // namespace pw::core
