#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QSocketNotifier;
class QWidget;

namespace pw::app {

// Logout, reboot, `kill` and a closed terminal end the program through the main window's
// close request, like the window's own close button: SIGTERM, SIGHUP and SIGINT become that
// request. The signal handler only writes a byte to a pipe; the close itself runs later on
// the user-interface thread. (The session manager's end of session needs nothing here: its
// "die" message reaches the program as a quit event, which closes every window.)
//
// A modal box open at that moment is answered with its cancel (as Esc would) first, so the
// close never waits for a user who has gone.
//
// Once the main window starts closing, further signals are ignored, so a second `kill`
// cannot end the program in the middle of the shutdown's saves.
//
// One instance at a time: the handlers are process-wide. Create it before the windows and
// the session, so that it goes last and the signals stay ignored while they are torn down.
class CloseSignals : public QObject {
    Q_OBJECT
public:
    explicit CloseSignals(QObject* parent = nullptr);
    ~CloseSignals() override;

    // From now on a close request closes this window. A request that arrived before (during
    // start-up) is passed on as soon as the event loop runs.
    void watch(QWidget* mainWindow);

    // What a signal asks for.
    void requestClose();

    // The session manager asks every program to keep its data, before the session ends or
    // only as a checkpoint (it does not say which). The program saves its settings then,
    // and goes on running; the end of the session closes the window as described above.
    std::function<void()> onCommitData;

    // Asked as the main window is about to close, with whether a signal asked for it: true
    // keeps the window open for now (work that must stop first), and whoever said so closes
    // it again later. Until then the shutdown has not started.
    std::function<bool(bool bySignal)> holdClose;

    bool shutdownStarted() const { return m_shutdownStarted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readPipe();
    void ignoreFurtherSignals();
    // Rejects the open modal box and closes an open popup menu; says whether there was one.
    bool dismissOpenBoxes();

    static constexpr int kMaxDismissRounds = 50;
    int m_dismissRounds = 0;

    QSocketNotifier* m_notifier = nullptr;
    QPointer<QWidget> m_mainWindow;
    bool m_pending = false;
    bool m_shutdownStarted = false;
    bool m_closingBySignal = false;
};

} // namespace pw::app
