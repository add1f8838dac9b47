#include "toolwindowsupport.h"

#include "browser/pathroutines.h"
#include "browser/ui/mainwindow.h"
#include "core/ui/infobox.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace pw::tools {

void prepareToolWindow(QDialog* window, browser::MainWindow& main, bool sizable) {
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (!sizable)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    window->setWindowFlags(flags);
    if (main.isWindowInFront())
        core::setWindowOnTop(window, true);
}

void showModal(QDialog* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

QPushButton* makeButton(const QString& caption, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

QGroupBox* makeFrame(const QString& caption, const QString& objectName, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(objectName);
    return frame;
}

QString currentFileOfType(browser::MainWindow& main, const QString& typeList) {
    const QString path = main.currentFilePath();
    if (path.isEmpty())
        return {};
    const QString extension = browser::extensionOf(QFileInfo(path).fileName());
    return browser::extensionInList(extension, typeList) ? path : QString();
}

void runOffUiThread(const std::function<void()>& work, const std::function<void()>& tick) {
    QThread* thread = QThread::create(work);
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&tick] { tick(); });
    timer.start();
    thread->start();
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
    delete thread;
    tick();
}

} // namespace pw::tools
