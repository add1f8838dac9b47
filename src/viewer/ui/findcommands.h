#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QComboBox;
class QDialog;

namespace pw::browser {
class WindowParts;
}

namespace pw::viewer {

class FileScanWindow;
class FindCommands;
FindCommands* installFindCommands(browser::WindowParts& window);

// File find (the toolbar's find box and the keyword commands) and the scan alerts that run
// on every folder change. Owned by the main window.
class FindCommands : public QObject {
    Q_OBJECT
public:
    explicit FindCommands(browser::WindowParts& window);

    // Shows the scan window modally; tests answer it themselves.
    std::function<void(FileScanWindow&)> runScanWindow;

    // Selects the files whose names contain the keyword and says how many.
    void findSelection(const QString& keyword);
    // Enter in the find box: the history, then the find.
    void findFromBox();
    // "查找(当前文件夹)(&F)...": the keyword from an input box, no history.
    void findByInput();
    void scan(const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showScanHits(const QString& folder, const QStringList& hits);
    friend FindCommands* installFindCommands(browser::WindowParts& window);

    browser::WindowParts& m_window;
    QComboBox* m_cbFileFind = nullptr;
    // After each key in the find box the current entry is shown anew; keys that arrive
    // together (a held key) share one refresh.
    QTimer m_refreshCurrent;
};

// Wires the find box, binds the find commands and runs the scan on every folder change.
FindCommands* installFindCommands(browser::WindowParts& window);

} // namespace pw::viewer
