/*
 * Maps toolbar keys to freedesktop icon names and looks them up in the desktop's icon theme, with
 * a built-in theme from the :/icons resources set up as its fallback. toolbarIcon sets up the
 * fallback on its first call, then returns the first name the theme has, else the last name, which
 * resolves through the fallback.
 */
#include "toolbaricons.h"

#include <QHash>
#include <QStringList>

namespace pw::browser {

namespace {

// The freedesktop name first; a second name where the built-in set has no picture for it.
const QHash<QString, QStringList>& sources() {
    // Built once, on first use; an unknown key gives an empty list, and so a null icon.
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("Back"), {QStringLiteral("go-previous")}},
        {QStringLiteral("lt"), {QStringLiteral("go-previous")}},
        {QStringLiteral("Up"), {QStringLiteral("go-up")}},
        {QStringLiteral("Open"), {QStringLiteral("document-open")}},
        {QStringLiteral("Attr"), {QStringLiteral("document-properties")}},
        {QStringLiteral("ChkVirus"), {QStringLiteral("security-high"), QStringLiteral("system-lock-screen")}},
        {QStringLiteral("Refresh"), {QStringLiteral("view-refresh")}},
        {QStringLiteral("Copy"), {QStringLiteral("edit-copy")}},
        {QStringLiteral("Remove"), {QStringLiteral("edit-cut")}},
        {QStringLiteral("Del"), {QStringLiteral("edit-delete")}},
        {QStringLiteral("Delete"), {QStringLiteral("edit-delete-shred"), QStringLiteral("edit-clear")}},
        {QStringLiteral("ReFileNames"),
         {QStringLiteral("edit-rename"), QStringLiteral("accessories-text-editor")}},
        {QStringLiteral("NewFile"), {QStringLiteral("document-new")}},
        {QStringLiteral("Find"), {QStringLiteral("edit-find")}},
        {QStringLiteral("Favourites"), {QStringLiteral("bookmarks"), QStringLiteral("bookmark-new")}},
        {QStringLiteral("Config"), {QStringLiteral("preferences-system")}},
        {QStringLiteral("Help"), {QStringLiteral("help-contents"), QStringLiteral("help-browser")}},
    };
    return table;
}

} // namespace

void useBuiltInIconsAsFallback() {
    // Later calls return at once, so the search path and theme names are set only once per
    // process.
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString builtIn = QStringLiteral(":/icons");
    QStringList paths = QIcon::themeSearchPaths();
    // Keeps the desktop's own search paths and appends the resource path after them.
    if (!paths.contains(builtIn))
        QIcon::setThemeSearchPaths(paths << builtIn);
    QIcon::setFallbackThemeName(QStringLiteral("PathwickTango"));
    // Without a desktop theme Qt looks nowhere, not even in the fallback.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("PathwickTango"));
}

QStringList toolbarIconNames(const QString& key) {
    return sources().value(key);
}

QIcon toolbarIcon(const QString& key) {
    useBuiltInIconsAsFallback();
    const QStringList names = toolbarIconNames(key);
    for (const QString& name : names)
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    // Example: for "Help" with neither name in any theme, fromTheme("help-browser") is still
    // returned, leaving it to the fallback theme.
    return names.isEmpty() ? QIcon() : QIcon::fromTheme(names.constLast());
}

} // namespace pw::browser
