#pragma once

#include "core/prompts.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

class QGroupBox;
class QPushButton;

namespace pw::browser {
class MainWindow;
}

namespace pw::tools {

// The frame of a tool window: no minimise or maximise button, no task bar entry, centred on
// the main window, on top while the main window's "窗口在最前面" is ticked.
void prepareToolWindow(QDialog* window, browser::MainWindow& main, bool sizable = false);
// Shows the window modally and lets it delete itself when closed.
void showModal(QDialog* window);

QPushButton* makeButton(const QString& caption, const QString& objectName, QWidget* parent);
QGroupBox* makeFrame(const QString& caption, const QString& objectName, QWidget* parent);

inline core::FileDialogRequest fileDialog(const QString& title, const QString& filter) {
    core::FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    return request;
}

// Whether the main window's current file has an extension of the ";"-separated list.
QString currentFileOfType(browser::MainWindow& main, const QString& typeList);

// The latest progress text a worker posted, picked up by the window's thread.
class ProgressMailbox {
public:
    void post(const QString& text) {
        std::lock_guard lock(m_mutex);
        m_text = text;
        m_fresh = true;
    }
    std::optional<QString> take() {
        std::lock_guard lock(m_mutex);
        if (!m_fresh)
            return std::nullopt;
        m_fresh = false;
        return m_text;
    }

private:
    std::mutex m_mutex;
    QString m_text;
    bool m_fresh = false;
};

// Runs work on a thread of its own while this thread's events keep running, so the windows
// stay painted; tick runs here every 50 ms meanwhile and once when the work has ended.
void runOffUiThread(const std::function<void()>& work, const std::function<void()>& tick);

} // namespace pw::tools
