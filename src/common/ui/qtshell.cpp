#include "qtshell.h"

#include "common/filenames.h"
#include "common/systemerrors.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace pw::common {

namespace {

bool pathExists(const QString& path) {
    struct stat facts {};
    return ::stat(bytesFromName(path).constData(), &facts) == 0;
}

QString systemReason(int errorNumber) {
    return systemErrorText(errorNumber);
}

} // namespace

QUrl localFileUrl(const QString& path) {
    const QString absolute =
        QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QFileInfo(path).absoluteFilePath();
    // Percent-encoding the bytes keeps a name that is not UTF-8 intact: QUrl::fromLocalFile
    // would encode the text, and the program at the other end would look for another name.
    return QUrl::fromEncoded("file://" + bytesFromName(absolute).toPercentEncoding("/"), QUrl::StrictMode);
}

QUrl documentUrl(const QString& pathOrUrl) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(pathOrUrl).hasMatch() && !pathExists(pathOrUrl))
        return QUrl(pathOrUrl);
    return localFileUrl(pathOrUrl);
}

bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    QString found = program;
    if (!program.contains(QLatin1Char('/'))) {
        found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            return fail(systemReason(ENOENT));
    }
    // Everything the child needs is prepared here: between fork and exec only plain system
    // calls are safe in a program with threads.
    QList<QByteArray> words{bytesFromName(found)};
    for (const QString& argument : arguments)
        words << bytesFromName(argument);
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray folder = bytesFromName(workingFolder);

    // The grandchild reports a failed chdir or exec through the pipe; a pipe closed by a
    // successful exec says it started.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail(systemReason(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        const int reason = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(systemReason(reason));
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        int reason = 0;
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            reason = errno;
        else
            ::execve(argv[0], argv.data(), environ);
        if (reason == 0)
            reason = errno;
        [[maybe_unused]] const ssize_t told = ::write(report[1], &reason, sizeof reason);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int reason = 0;
    ssize_t got;
    while ((got = ::read(report[0], &reason, sizeof reason)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(systemReason(EAGAIN));
    if (got == ssize_t(sizeof reason))
        return fail(systemReason(reason));
    return true;
}

bool QtShell::openDocument(const QString& pathOrUrl) {
    if (pathOrUrl.isEmpty())
        return false;
    return QDesktopServices::openUrl(documentUrl(pathOrUrl));
}

bool QtShell::startProcess(const QString& program, const QStringList& arguments, const QString& workingFolder,
                           QString* error) {
    return startDetached(program, arguments, workingFolder, error);
}

bool QtShell::showProperties(const QString& path) {
    if (!pathExists(path))
        return false;
    const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Pathwick itself may be the desktop's file manager: asking itself would only come back here.
    // Nor is a file manager started for this (that could be a second Pathwick).
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(fileManager) ||
        bus.interface()->serviceOwner(fileManager).value() == bus.baseService())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(fileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                       fileManager, QStringLiteral("ShowItemProperties"));
    call.setAutoStartService(false);
    call << QStringList{QString::fromLatin1(localFileUrl(path).toEncoded())} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace pw::common
