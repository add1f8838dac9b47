#include "playerwindow.h"

#include "common/filenames.h"
#include "common/shell.h"
#include "common/ui/qtshell.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWindow>

#include <memory>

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

PlayerWindow::PlayerWindow(common::Shell& shell, std::function<QStringList(const QString&)> flashCommand,
                           QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      m_shell(shell), m_flashCommand(std::move(flashCommand)) {
    chooseMediaBackend();
    setObjectName(QStringLiteral("frmPlayMedia"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 360);

    // The media player: the picture above, its play button, position and time below.
    m_media = new QWidget(this);
    m_media->setObjectName(QStringLiteral("MediaPlayer"));
    auto* layout = new QVBoxLayout(m_media);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_video = new QVideoWidget(m_media);
    QPalette black = m_video->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_video->setPalette(black);
    m_video->setAutoFillBackground(true);
    layout->addWidget(m_video, 1);
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(4, 0, 4, 4);
    m_playPause = new QToolButton(m_media);
    m_playPause->setObjectName(QStringLiteral("cmdPlayPause"));
    m_position = new QSlider(Qt::Horizontal, m_media);
    m_position->setObjectName(QStringLiteral("sldPosition"));
    m_position->setAccessibleName(QStringLiteral("播放位置"));
    m_playPause->setAccessibleName(QStringLiteral("播放"));
    m_time = new QLabel(QStringLiteral("00:00 / 00:00"), m_media);
    m_time->setObjectName(QStringLiteral("lblTime"));
    controls->addWidget(m_playPause);
    controls->addWidget(m_position, 1);
    controls->addWidget(m_time);
    layout->addLayout(controls);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("FlashPlayer"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->hide();

    m_player = new QMediaPlayer(this);
    // Without a sound device the media backend fails writing the sound; the picture of a
    // film still plays.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    m_player->setVideoOutput(m_video);
    const auto clock = [](qint64 ms) {
        return QStringLiteral("%1:%2")
            .arg(ms / 60000, 2, 10, QLatin1Char('0'))
            .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'));
    };
    const auto showState = [this] {
        const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
        m_playPause->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
        m_playPause->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
        m_playPause->setAccessibleName(m_playPause->toolTip());
    };
    showState();
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, showState);
    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { m_position->setRange(0, int(ms)); });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this, clock](qint64 ms) {
        if (!m_position->isSliderDown())
            m_position->setValue(int(ms));
        m_time->setText(clock(ms) + QStringLiteral(" / ") + clock(m_player->duration()));
    });
    connect(m_position, &QSlider::sliderMoved, m_player, &QMediaPlayer::setPosition);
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
    return m_media;
}

void PlayerWindow::placeAtTopRight() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame goes to the corner, title bar included; a client area placed there would
    // leave the title bar above the screen.
    const QPoint corner(area.right() + 1 - frameGeometry().width(), area.top());
    if (QWindow* handle = windowHandle())
        handle->setFramePosition(corner);
    else
        move(corner); // before the window exists a move places its frame
}

void PlayerWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    // The frame's size is known only once the desktop has drawn it, a moment after the
    // window shows; then the corner is taken again with its true width. A desktop that
    // draws no frame leaves the first placing as it is.
    auto* wait = new QTimer(this);
    wait->setInterval(0); // at once, then every 20 ms
    auto deadline = std::make_shared<QElapsedTimer>();
    deadline->start();
    connect(wait, &QTimer::timeout, this, [this, wait, deadline] {
        const bool framed = frameGeometry() != geometry();
        if (framed)
            placeAtTopRight();
        if (framed || deadline->hasExpired(2000)) {
            wait->stop();
            wait->deleteLater();
        } else {
            wait->setInterval(20);
        }
    });
    wait->start();
}

void PlayerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitPlayers();
}

void PlayerWindow::fitPlayers() {
    m_media->setGeometry(rect());
    m_message->setGeometry(rect());
}

void PlayerWindow::playFile(const QString& path, int mode) {
    fitPlayers();
    setWindowTitle(common::shownText(QFileInfo(path).fileName()));
    m_message->hide();
    if (mode == Media) {
        // Each file plays once through; the player's other options stay as they were.
        m_player->setLoops(1);
        m_player->setSource(common::localFileUrl(path));
        m_media->show();
        m_player->play();
        return;
    }
    m_player->stop();
    m_player->setSource(QUrl());
    m_media->hide();
    const QStringList command = m_flashCommand ? m_flashCommand(path) : QStringList();
    if (!command.isEmpty() && m_shell.startProcess(command.constFirst(), command.mid(1))) {
        m_message->setText(QStringLiteral("已交给 %1 播放.").arg(QFileInfo(command.constFirst()).fileName()));
    } else {
        m_message->setText(QStringLiteral("没有安装 Flash 播放器,不能播放这个文件."));
    }
    m_message->show();
}

} // namespace pw::viewer
