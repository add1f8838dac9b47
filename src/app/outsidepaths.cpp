/*
 * Turns what other programs name (command-line words, handed-over paths, desktop calls) into
 * absolute paths and opens them in the main window. commandLineTargets uses absoluteTarget and
 * pathExists to put back together a path split at its blanks. openOutsidePaths decides from the
 * first path what to open, and uses folderOf and nearestExistingFolder for the rest.
 * OutsideRequests keeps posted work in a list. A zero-delay timer and a 100 ms retry timer drain
 * it once setReady has run and nothing blocks.
 */
#include "outsidepaths.h"

#include "filemanagerservice.h"

#include "browser/folderbrowser.h"
#include "browser/ui/mainwindow.h"
#include "common/filenames.h"
#include "core/platform/filesystem.h"
#include "core/platform/pathroutines.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace pw::app {

namespace {

bool pathExists(const QString& path) {
    // True for an existing folder or an existing file; the file is matched without regard to
    // letter case.
    return platform::systemFileSystem().folderExists(path) || platform::fileExistsIgnoringCase(path);
}

QString absoluteTarget(const QString& argument, const QString& workingFolder) {
    // file: URIs go through the same conversion as the bus calls; one that yields no local path
    // becomes an empty string, which callers drop.
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QStringList local = FileManagerService::localPaths({argument});
        return local.isEmpty() ? QString() : local.first();
    }
    // Any number of slashes after "trash:" matches, so every such form gives the one trash
    // address.
    static const QRegularExpression trash(QStringLiteral("^trash:/*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (trash.match(argument).hasMatch())
        return trashAddress();
    // Another scheme's address names nothing on this machine.
    static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (otherScheme.match(argument).hasMatch())
        return {};
    // Absolute paths are only cleaned: "/a/./b/../c" becomes "/a/c".
    if (argument.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(argument);
    // Only a bare "~" or "~/…" is expanded; "~name" falls through and is taken relative to
    // workingFolder.
    if (argument == QLatin1String("~") || argument.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(QDir::homePath() + argument.mid(1));
    // Example: "docs/x" with workingFolder "/home/u" gives "/home/u/docs/x".
    return QDir::cleanPath(workingFolder + QLatin1Char('/') + argument);
}

// The folder a path is shown in: a folder itself, else the folder above it.
QString folderOf(const QString& path) {
    // An existing folder is returned unchanged; otherwise the walk starts from the folder part of
    // the path.
    return platform::systemFileSystem().folderExists(path)
               ? path
               : nearestExistingFolder(platform::folderPart(path));
}

} // namespace

QString trashAddress() {
    return QStringLiteral("trash:///");
}

QStringList commandLineTargets(const QStringList& arguments, const QString& workingFolder) {
    QStringList words;
    for (const QString& argument : arguments) {
        QString word = argument;
        // Quotes are removed anywhere in the argument, not only at its ends; an argument made only
        // of quotes is dropped.
        word.remove(QLatin1Char('"'));
        if (!word.isEmpty())
            words << word;
    }
    // Example: words "My" and "Files" in "/home/u". If neither "/home/u/My" nor "/home/u/Files"
    // exists but "/home/u/My Files" does, only the joined path is returned. If any word exists on
    // its own, every word stays a separate target.
    if (words.size() > 1) {
        const QString whole = absoluteTarget(words.join(QLatin1Char(' ')), workingFolder);
        const bool anyWordExists = std::any_of(words.cbegin(), words.cend(), [&](const QString& word) {
            return pathExists(absoluteTarget(word, workingFolder));
        });
        if (!anyWordExists && pathExists(whole))
            return {whole};
    }
    QStringList targets;
    for (const QString& word : words) {
        const QString target = absoluteTarget(word, workingFolder);
        if (!target.isEmpty())
            targets << target;
    }
    return targets;
}

QString nearestExistingFolder(const QString& path) {
    // Walks up one component at a time until a folder exists: for "/a/b/c", where only "/a"
    // exists, the result is "/a". Reaching the root or an empty string gives "/".
    QString folder = QDir::cleanPath(path);
    while (!folder.isEmpty() && folder != QLatin1String("/") &&
           !platform::systemFileSystem().folderExists(folder))
        folder = platform::folderPart(folder);
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

void openOutsidePaths(browser::MainWindow& window, const QStringList& paths) {
    if (paths.isEmpty())
        return;
    browser::FolderBrowser& browser = window.browser();
    QStringList elsewhere;
    // The first path decides what is opened; the others only add to the history or the selection.
    const QString first = paths.first();
    const QString firstFolder = folderOf(first);
    if (first == trashAddress()) {
        // The trash view is shown over an open folder, so the home folder is opened when none is
        // open yet.
        if (window.openFolder().isEmpty())
            window.goToFolder(QDir::homePath());
        // Once the main window is up: at start-up it shows after the paths are opened.
        QTimer::singleShot(0, &window, [window = &window] { window->showTrash(); });
        return;
    }
    // Trash entries among the later paths are skipped, and a later path inside the first path's
    // own folder adds nothing to the history.
    for (qsizetype i = 1; i < paths.size(); ++i) {
        if (paths[i] == trashAddress())
            continue;
        const QString folder = folderOf(paths[i]);
        if (folder != firstFolder)
            elsewhere << folder;
    }
    browser.recordInHistory(elsewhere);

    if (platform::systemFileSystem().folderExists(first)) {
        // When the folder exists but cannot be entered, the nearest existing folder above it is
        // opened instead.
        if (!window.goToFolder(first))
            window.goToFolder(nearestExistingFolder(platform::folderPart(first)));
        return;
    }
    // Reached by a path that is neither an existing folder nor an existing file.
    if (!platform::fileExistsIgnoringCase(first)) {
        window.locateFile(first); // writes the design's log line and changes nothing
        // The path is known not to be a folder here, so the walk ends at its parent or further up.
        const QString parent = nearestExistingFolder(first);
        window.goToFolder(parent);
        window.setStatusText(QStringLiteral("没有找到 %1,已打开其所在的上级文件夹 %2")
                                 .arg(common::shownText(first), common::shownText(parent)));
        return;
    }
    window.locateFile(first);
    QStringList names;
    // Only existing files in the same folder part as the first path are collected. The first path
    // itself counts, so more than one name means another named file shares its folder.
    for (const QString& path : paths) {
        if (platform::folderPart(path) == platform::folderPart(first) &&
            platform::fileExistsIgnoringCase(path))
            names << platform::lastComponent(path);
    }
    if (names.size() > 1)
        browser.selectNames(names, platform::lastComponent(first));
}

OutsideRequests::OutsideRequests(QObject* parent) : QObject(parent) {
    // Any window waiting for an answer holds requests back until it closes.
    blocked = [] { return QApplication::activeModalWidget() != nullptr; };
    // While requests are blocked or start-up has not finished, the queue is tried again every 100
    // ms.
    m_retry.setInterval(100);
    connect(&m_retry, &QTimer::timeout, this, &OutsideRequests::runWhenFree);
}

void OutsideRequests::post(std::function<void()> request) {
    m_pending.push_back(std::move(request));
    // Never inside the caller's own call: its answer goes out first.
    QTimer::singleShot(0, this, &OutsideRequests::runWhenFree);
}

void OutsideRequests::setReady() {
    // A run is scheduled here, so requests posted during start-up run without waiting for another
    // post.
    m_ready = true;
    QTimer::singleShot(0, this, &OutsideRequests::runWhenFree);
}

void OutsideRequests::runWhenFree() {
    // With nothing queued, the retry timer is stopped so it does not keep firing idle.
    if (m_pending.empty()) {
        m_retry.stop();
        return;
    }
    if (!m_ready || (blocked && blocked())) {
        // The timer is started only when it is idle, so repeated attempts do not keep pushing its
        // next timeout back.
        if (!m_retry.isActive())
            m_retry.start();
        return;
    }
    m_retry.stop();
    // The list is swapped out before any request runs. A request that posts another adds it to the
    // fresh list, which its own scheduled run drains, and this loop's list is left untouched.
    std::vector<std::function<void()>> requests;
    requests.swap(m_pending);
    for (auto& request : requests)
        request();
}

} // namespace pw::app
