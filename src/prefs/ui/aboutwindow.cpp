#include "aboutwindow.h"

#include "core/codepage.h"
#include "core/mainwindowaccess.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>

#ifndef PW_BUILD_NUMBER
#define PW_BUILD_NUMBER 0
#endif

namespace pw::prefs {

using core::twipsToPixels;

namespace {

constexpr int kWidthTwips = 6300;
constexpr int kFullHeightTwips = 6900;
constexpr int kSplashHeightTwips = 4200;

QString readDocument(const QString& path, const core::CodePage& codePage) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    return core::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : codePage.decode(bytes);
}

} // namespace

QString AboutWindow::titleText() {
    return QStringLiteral("Pathwick 1.1 Beta (Build %1)").arg(PW_BUILD_NUMBER);
}

AboutWindow::AboutWindow(const QString& installFolder, const core::CodePage& codePage, bool topmost,
                         QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmAbout"));
    // Never shown (the window has no caption bar), but tells it apart from the main window.
    setWindowTitle(QStringLiteral("关于 Pathwick"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (topmost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kFullHeightTwips));

    m_lblTitle = new QLabel(titleText(), this);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = m_lblTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    m_lblTitle->setFont(titleFont);
    m_lblTitle->setStyleSheet(QStringLiteral("color: white;"));
    m_lblTitle->setGeometry(twipsToPixels(360), twipsToPixels(900), twipsToPixels(5700), twipsToPixels(600));

    auto* subtitle = new QLabel(QStringLiteral("文件管理, 一步到位"), this);
    subtitle->setStyleSheet(QStringLiteral("color: #dde6f5;"));
    subtitle->setGeometry(twipsToPixels(360), twipsToPixels(1560), twipsToPixels(5700), twipsToPixels(360));

    m_lblBootInfo = new QLabel(QStringLiteral("Loading..."), this);
    m_lblBootInfo->setObjectName(QStringLiteral("lblBootInfo"));
    m_lblBootInfo->setStyleSheet(QStringLiteral("color: white;"));
    m_lblBootInfo->setGeometry(twipsToPixels(360), twipsToPixels(3600), twipsToPixels(5700),
                               twipsToPixels(360));

    m_txtSoftInfo = new QPlainTextEdit(this);
    m_txtSoftInfo->setObjectName(QStringLiteral("txtSoftInfo"));
    m_txtSoftInfo->setReadOnly(true);
    m_txtSoftInfo->setGeometry(twipsToPixels(360), twipsToPixels(4300), twipsToPixels(5580),
                               twipsToPixels(2300));
    m_txtSoftInfo->setPlainText(readDocument(installFolder + QStringLiteral("/History.txt"), codePage));
    m_txtSoftInfo->hide();

    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    move(screen.center() - rect().center());
}

void AboutWindow::showAsSplash() {
    setFixedHeight(twipsToPixels(kSplashHeightTwips));
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    move(screen.center() - rect().center());
    m_lblBootInfo->show();
    show();
    QApplication::processEvents();
}

void AboutWindow::setBootInfo(const QString& text) {
    m_lblBootInfo->setText(text);
    QApplication::processEvents();
}

void AboutWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0.0, QColor(0x1f, 0x4e, 0x8c));
    gradient.setColorAt(1.0, QColor(0x12, 0x2a, 0x4f));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(255, 255, 255, 60));
    for (int i = 0; i < 6; ++i)
        painter.drawEllipse(QPoint(width() - 60, 40), 40 + i * 28, 40 + i * 28);
}

} // namespace pw::prefs
