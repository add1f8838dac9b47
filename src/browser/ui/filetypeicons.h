#pragma once

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>

namespace pw::browser {

// The desktop icon theme's icon for a file's type, asked once per extension: a folder of
// 100,000 files of twenty types asks the type database twenty times, and only for the rows
// the list paints. The icon of a type is its MIME type's icon, else that type's generic icon,
// else Qt's own file icon.
class FileTypeIcons {
public:
    QIcon iconFor(const QString& fileName);
    QIcon folderIcon();

    // How many times the type database and the theme were asked, for the tests.
    int lookups() const { return m_lookups; }
    // How many types are held.
    qsizetype cachedTypes() const { return m_byExtension.size(); }

private:
    QIcon lookUp(const QString& fileName);

    QMimeDatabase m_types;
    QHash<QString, QIcon> m_byExtension; // lower-case extension, "" for names without one
    QIcon m_folder;
    int m_lookups = 0;
};

// The extension that decides a name's icon: what follows the last dot, in lower case; empty for
// a name without one or a hidden name with no other dot (".bashrc").
QString iconExtensionOf(const QString& fileName);

} // namespace pw::browser
