#pragma once

// Files and folders named in bytes that are not UTF-8, as older systems wrote them.
#include "common/filenames.h"
#include "core/platform/filesystem.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::testing {

inline QByteArray gbk(const char* hexDigits) {
    return QByteArray::fromHex(hexDigits);
}
// "中文" and "文件" in GBK.
inline const QByteArray kGbkZhongwen = gbk("d6d0cec4");
inline const QByteArray kGbkWenjian = gbk("cec4bcfe");

// Creates folder/name and returns its path as the program holds it.
inline QString makeRawFile(const QString& folder, const QByteArray& name, const QByteArray& contents = {}) {
    const QByteArray path = common::bytesFromName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return {};
    const bool written = ::write(fd, contents.constData(), size_t(contents.size())) == contents.size();
    ::close(fd);
    return written ? common::nameFromBytes(path) : QString();
}

inline QString makeRawFolder(const QString& folder, const QByteArray& name) {
    const QByteArray path = common::bytesFromName(folder) + '/' + name;
    return ::mkdir(path.constData(), 0755) == 0 ? common::nameFromBytes(path) : QString();
}

// Qt's temporary folders cannot remove names that are not UTF-8: this removes the folder
// through the platform layer when the test ends, passed or not.
struct RemovedAtEnd {
    QString folder;
    ~RemovedAtEnd() {
        if (!folder.isEmpty())
            platform::systemFileSystem().removeFolder(folder);
    }
};

} // namespace pw::testing
