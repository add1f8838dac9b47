#include "playerwindow.h"

#include "core/shell.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QMediaPlayer>
#include <QScreen>
#include <QUrl>
#include <QVideoWidget>

namespace pw::viewer {

namespace {

// The GStreamer media backend crashes when the playback plugins are not installed; the
// FFmpeg backend then plays instead. Decided before the first media object exists.
void chooseMediaBackend() {
    static bool chosen = false;
    if (chosen || !qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        return;
    chosen = true;
    QStringList folders;
    for (const char* variable :
         {"GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_PATH"})
        folders += qEnvironmentVariable(variable).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/gstreamer-1.0")
            << QStringLiteral("/usr/lib/gstreamer-1.0") << QStringLiteral("/usr/local/lib/gstreamer-1.0");
    for (const QString& folder : std::as_const(folders))
        if (QFileInfo::exists(folder + QStringLiteral("/libgstplayback.so")))
            return;
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

} // namespace

PlayerWindow::PlayerWindow(core::Shell& shell, std::function<QStringList(const QString&)> flashCommand,
                           QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      m_shell(shell), m_flashCommand(std::move(flashCommand)) {
    chooseMediaBackend();
    setObjectName(QStringLiteral("frmPlayMedia"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 360);

    m_video = new QVideoWidget(this);
    m_video->setObjectName(QStringLiteral("MediaPlayer"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("FlashPlayer"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->hide();

    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_video);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& reason) {
        // The player's own word on a file it cannot play; no message box.
        m_message->setText(reason);
        m_message->show();
        m_message->raise();
    });

    placeAtTopRight();
    fitPlayers();
}

QWidget* PlayerWindow::videoWidget() const {
    return m_video;
}

void PlayerWindow::placeAtTopRight() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.right() + 1 - frameGeometry().width(), area.top());
}

void PlayerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitPlayers();
}

void PlayerWindow::fitPlayers() {
    m_video->setGeometry(rect());
    m_message->setGeometry(rect());
}

void PlayerWindow::playFile(const QString& path, int mode) {
    fitPlayers();
    setWindowTitle(QFileInfo(path).fileName());
    m_message->hide();
    if (mode == Media) {
        // Each file plays once through; the player's other options stay as they were.
        m_player->setLoops(1);
        m_player->setSource(QUrl::fromLocalFile(path));
        m_video->show();
        m_player->play();
        return;
    }
    m_player->stop();
    m_player->setSource(QUrl());
    m_video->hide();
    const QStringList command = m_flashCommand ? m_flashCommand(path) : QStringList();
    if (!command.isEmpty() && m_shell.startProcess(command.constFirst(), command.mid(1))) {
        m_message->setText(QStringLiteral("已交给 %1 播放.").arg(QFileInfo(command.constFirst()).fileName()));
    } else {
        m_message->setText(QStringLiteral("没有安装 Flash 播放器,不能播放这个文件."));
    }
    m_message->show();
}

} // namespace pw::viewer
