#pragma once

#include "common/filenames.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

// Files whose names are bytes that are not UTF-8, made and read with plain system calls so
// that no Qt file class stands between a test and the names on disk.
namespace pw::testing {

inline QByteArray gbkName() {
    return QByteArray("gbk_") + QByteArray::fromHex("d6d0cec4") + ".txt"; // "中文" in GBK
}
inline QByteArray latin1Name() {
    return QByteArray("caf") + QByteArray::fromHex("e9") + ".txt";
}
inline QByteArray invalidUtf8Name() {
    return QByteArray::fromHex("c0af") + "_" + QByteArray::fromHex("eda080") + "_" +
           QByteArray::fromHex("80ff");
}

// folder + "/" + the name's bytes.
inline QByteArray bytePath(const QString& folder, const QByteArray& name) {
    return common::bytesFromName(folder) + '/' + name;
}

// Writes the file under exactly these bytes; false when the system refused.
inline bool writeByteFile(const QByteArray& path, const QByteArray& contents) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, contents.constData(), size_t(contents.size())) == contents.size();
    return ::close(fd) == 0 && ok;
}

inline QByteArray readByteFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

inline bool byteFileExists(const QByteArray& path) {
    struct stat facts {};
    return ::lstat(path.constData(), &facts) == 0;
}

// The names in the folder as the system lists them, sorted, without "." and "..".
inline QList<QByteArray> byteEntries(const QString& folder) {
    QList<QByteArray> names;
    DIR* dir = ::opendir(common::bytesFromName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the tree under exactly these bytes, which QTemporaryDir cannot do for names that
// are not UTF-8. Links are removed, never followed.
inline void removeByteTree(const QByteArray& path) {
    ::nftw(
        path.constData(),
        [](const char* entry, const struct stat*, int, FTW*) {
            ::remove(entry);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

// A temporary folder that also removes what Qt cannot: entries whose names are not UTF-8.
class ByteTempDir {
public:
    ByteTempDir() = default;
    ~ByteTempDir() { removeByteTree(common::bytesFromName(m_dir.path())); }
    ByteTempDir(const ByteTempDir&) = delete;
    ByteTempDir& operator=(const ByteTempDir&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace pw::testing
