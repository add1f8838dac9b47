#pragma once

#include "viewer/commandline.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QComboBox;
class QMenu;

namespace pw::browser {
class WindowParts;
}

namespace pw::viewer {

class PictureWindow;
class PlayerWindow;
class PreviewPanel;

// The opening commands, the "预览" tab with its player and picture windows, and the command
// line box of the main window. Lives as long as the window.
class ViewerCommands : public QObject {
    Q_OBJECT
public:
    explicit ViewerCommands(browser::WindowParts& window);
    ~ViewerCommands() override;

    // Shows the preferences dialog on the named page, modally. Unset until the preferences
    // window offers it; the virus check then says where to set the program instead.
    std::function<void(const QString& page)> showPreferencesPage;
    // What the desktop offers; tests replace them.
    std::function<QStringList(const QString& path)> flashCommand;
    std::function<QStringList(const QString& path)> plainEditorCommand;
    std::function<QString()> terminal;
    std::function<QString()> currentDesktop;

    PreviewPanel* preview() const { return m_preview; }
    PlayerWindow* player() const;
    PictureWindow* picture() const;
    QComboBox* commandBox() const { return m_command; }

    // The preview follows the file list's current entry.
    void updatePreview();
    // Plays the current file in the player window, which is opened or reused.
    void play(int mode);
    // Enter in the command box; shiftDown chooses the other console mode.
    void runCommandLine(bool shiftDown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindOpening();
    void bindPreview();
    void bindCommandLine();

    void noSelection();
    void openSelected();
    void openSingle(const QString& path);
    void openInPlainEditor();
    void openWithProgram();
    void checkVirus();
    void openFileFromDialog();
    void openFolderFromDialog();
    void playCurrent();
    void showFullPicture();
    void copyPicture();
    void setWallpaper();
    void showFileCtrl(bool picture, const QPoint& at);
    void setCommandText(const QString& text);
    void showInCommand(const QString& name);

    browser::WindowParts& m_window;
    PreviewPanel* m_preview = nullptr;
    QPointer<PlayerWindow> m_player;
    QPointer<PictureWindow> m_picture;
    QComboBox* m_command = nullptr;
    ShownInBox m_shownInBox;
};

// Binds the opening, preview and command line commands of the main window.
ViewerCommands* installViewerCommands(browser::WindowParts& window);

} // namespace pw::viewer
