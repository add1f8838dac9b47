/*
 * Finds icons for file names and caches them by extension. iconFor looks in the cache and calls
 * lookUp only on a miss; lookUp counts the query and tries the MIME type's icon, then its generic
 * icon, then the style's file icon. The folder icon is cached in its own field in the same way.
 */
#include "filetypeicons.h"

#include "toolbaricons.h"

#include <QApplication>
#include <QStyle>

namespace pw::browser {

QString iconExtensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // dot > 0 gives hidden names such as ".bashrc" and names without a dot an empty key;
    // "a.TAR.GZ" gives "gz".
    return dot > 0 ? fileName.mid(dot + 1).toLower() : QString();
}

QIcon FileTypeIcons::iconFor(const QString& fileName) {
    const QString extension = iconExtensionOf(fileName);
    const auto found = m_byExtension.constFind(extension);
    if (found != m_byExtension.constEnd())
        return *found;
    const QIcon icon = lookUp(fileName);
    // The empty extension is stored like any other, so all names without an extension share one
    // lookup.
    m_byExtension.insert(extension, icon);
    return icon;
}

QIcon FileTypeIcons::lookUp(const QString& fileName) {
    ++m_lookups;
    useBuiltInIconsAsFallback();
    // By name only: reading each file's first bytes would cost a disk read per row.
    const QMimeType type = m_types.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return icon;
}

QIcon FileTypeIcons::folderIcon() {
    if (m_folder.isNull()) {
        ++m_lookups;
        useBuiltInIconsAsFallback();
        m_folder = QIcon::fromTheme(QStringLiteral("folder"));
        if (m_folder.isNull())
            m_folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    }
    return m_folder;
}

} // namespace pw::browser
