#pragma once

#include <QString>

namespace pw::core {

// Where the program's files are. Documents, templates and tools sit in the installation
// folder (the program file's folder); Config, Log and Temp sit there too unless that
// folder is not writable, in which case they move to the per-user data folder.
class Installation {
public:
    Installation(QString installFolder, QString stateFolder);

    // Decides the state folder for a program in installFolder.
    static Installation forFolder(const QString& installFolder);
    static Installation choose(const QString& installFolder, bool installFolderWritable);
    static QString userStateFolder(); // $XDG_DATA_HOME/Pathwick

    QString installFolder() const { return m_installFolder; }
    QString stateFolder() const { return m_stateFolder; }

    QString configFolder() const { return m_stateFolder + QStringLiteral("/Config"); }
    QString logFolder() const { return m_stateFolder + QStringLiteral("/Log"); }
    QString tempFolder() const { return m_stateFolder + QStringLiteral("/Temp"); }

    QString configPath(const QString& fileName) const { return configFolder() + QLatin1Char('/') + fileName; }
    QString tempPath(const QString& fileName) const { return tempFolder() + QLatin1Char('/') + fileName; }
    QString installPath(const QString& relative) const {
        return m_installFolder + QLatin1Char('/') + relative;
    }

private:
    QString m_installFolder;
    QString m_stateFolder;
};

} // namespace pw::core
