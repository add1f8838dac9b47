#include "renamecommands.h"

#include "batchrenamewindow.h"
#include "browser/ui/windowparts.h"
#include "nameencodingwindow.h"

#include <QTimer>

namespace pw::rename {

// The selected files and, when the folder list's highlight is on a folder of the open
// folder, that folder too.
QStringList namesToConvert(const browser::WindowParts& window) {
    QStringList names = window.selectedNames();
    const QString open = window.openFolder();
    const QString highlighted = window.highlightedFolder();
    const QString prefix = open.endsWith(QLatin1Char('/')) ? open : open + QLatin1Char('/');
    if (highlighted.size() > prefix.size() && highlighted.startsWith(prefix) &&
        !QStringView(highlighted).sliced(prefix.size()).contains(QLatin1Char('/')))
        names.prepend(highlighted.sliced(prefix.size()));
    return names;
}

void installRenameCommands(browser::WindowParts& window, const core::MediaTags* tags) {
    window.bindCommand(QStringLiteral("mnuToolsReFileNames"),
                       [&window, tags] { openBatchRenameWindow(window, window.hostWindow(), tags); });
    window.bindCommand(QStringLiteral("mnuFileNameEncoding"), [&window] {
        openNameEncodingWindow(window, window.openFolder(), namesToConvert(window), window.hostWindow());
    });
}

void openBatchRenameWindow(core::CommandHost& host, QWidget* owner, const core::MediaTags* tags) {
    auto* dialog = new BatchRenameWindow(host, tags, owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The window shows itself a moment after loading, from its own one-shot timer.
    auto* timer = new QTimer(dialog);
    timer->setObjectName(QStringLiteral("tmrReMenu"));
    timer->setSingleShot(true);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog] {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    });
    timer->start();
}

} // namespace pw::rename
