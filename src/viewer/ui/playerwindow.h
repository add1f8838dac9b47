#pragma once

#include "common/shell.h"

#include <QWidget>

#include <functional>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

namespace pw::viewer {

// frmPlayMedia: plays a media file, or hands a Flash movie to whatever plays it here. A tool
// window at the screen's top right, above the others; closing it ends it, so the next play
// starts afresh.
class PlayerWindow : public QWidget {
    Q_OBJECT
public:
    enum Mode { Media = 0, Flash = 1 };

    // flashCommand gives the program and arguments that play a movie; empty when no Flash
    // player is installed.
    PlayerWindow(common::Shell& shell, std::function<QStringList(const QString&)> flashCommand,
                 QWidget* parent = nullptr);

    void playFile(const QString& path, int mode);

    QMediaPlayer* mediaPlayer() const { return m_player; }
    QWidget* videoWidget() const;
    // What the window says instead of playing: no Flash player, or the player's own error.
    QLabel* messageLabel() const { return m_message; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitPlayers();
    void placeAtTopRight();

    common::Shell& m_shell;
    std::function<QStringList(const QString&)> m_flashCommand;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QWidget* m_media = nullptr;
    QVideoWidget* m_video = nullptr;
    QToolButton* m_playPause = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    bool m_placed = false;
    QLabel* m_message = nullptr;
};

} // namespace pw::viewer
