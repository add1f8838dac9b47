#include "closesignals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pw::app {

namespace {

constexpr int kCloseSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kSignalCount = static_cast<int>(std::size(kCloseSignals));

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};

void onCloseSignal(int) {
    // Only async-signal-safe calls here: one write(); a full pipe already holds a request.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

void restoreHandlers() {
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_installed[i])
            ::sigaction(kCloseSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
}

} // namespace

CloseSignals::CloseSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CloseSignals::readPipe);

    struct sigaction action {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCloseSignals)
        sigaddset(&action.sa_mask, signal);
    // Interrupted system calls resume: the handler never makes a read or write fail.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        ::sigaction(kCloseSignals[i], nullptr, &current);
        // Whoever started us asked for this signal to be ignored (nohup, a background job
        // of a script): keep it that way.
        if (current.sa_handler == SIG_IGN)
            continue;
        g_installed[i] = ::sigaction(kCloseSignals[i], &action, &g_previous[i]) == 0;
    }

#if QT_CONFIG(sessionmanager)
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
            if (m_mainWindow && !m_shutdownStarted && onCommitData)
                onCommitData();
        });
    }
#endif
}

CloseSignals::~CloseSignals() {
    restoreHandlers();
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void CloseSignals::watch(QWidget* mainWindow) {
    m_mainWindow = mainWindow;
    if (mainWindow)
        mainWindow->installEventFilter(this);
    if (m_pending && mainWindow) {
        m_pending = false;
        // Closing runs the shutdown, which ends the event loop: it must be running by then.
        QMetaObject::invokeMethod(this, &CloseSignals::requestClose, Qt::QueuedConnection);
    }
}

void CloseSignals::requestClose() {
    if (m_shutdownStarted)
        return;
    // A box waiting for an answer (the "already running" box, a question, a file dialog) holds
    // its own event loop: answer it as Esc would, so what asked can finish, and close once no
    // box is left. A box that will not go is not waited for long.
    if (dismissOpenBoxes() && m_dismissRounds < kMaxDismissRounds) {
        ++m_dismissRounds;
        QTimer::singleShot(10, this, &CloseSignals::requestClose);
        return;
    }
    m_dismissRounds = 0;
    if (!m_mainWindow) {
        m_pending = true;
        return;
    }
    m_closingBySignal = true;
    m_mainWindow->close();
    m_closingBySignal = false;
}

bool CloseSignals::eventFilter(QObject* watched, QEvent* event) {
    // Whatever asked for the close, the shutdown starts now, unless work must stop first.
    if (event->type() == QEvent::Close && watched == m_mainWindow && !m_shutdownStarted) {
        if (holdClose && holdClose(m_closingBySignal)) {
            event->ignore();
            return true;
        }
        m_shutdownStarted = true;
        ignoreFurtherSignals();
    }
    return QObject::eventFilter(watched, event);
}

bool CloseSignals::dismissOpenBoxes() {
    bool dismissed = false;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        dismissed = true;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        dismissed = true;
    }
    return dismissed;
}

void CloseSignals::readPipe() {
    char buffer[64];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    requestClose();
}

void CloseSignals::ignoreFurtherSignals() {
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_installed[i])
            ::signal(kCloseSignals[i], SIG_IGN);
    }
}

} // namespace pw::app
