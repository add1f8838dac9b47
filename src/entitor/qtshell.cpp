/*
 * Carries out Shell with the desktop's URL handler and the application clipboard; clearing first
 * drops every format held before.
 */
#include "qtshell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace entitor {

bool QtShell::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

void QtShell::setClipboardText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace entitor
