#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

namespace pw::platform {

// Opens the file (named by file.fileName()) for reading only when it is a regular file. The
// open never waits: a FIFO or a device planted under the name of a stored file would block
// for ever. Anything else is refused with the reason in error.
bool openRegularFile(QFile& file, QString* error = nullptr);
// The same for a plain descriptor: -1 with the reason in error; size receives the length.
int openRegularDescriptor(const QString& path, QString* error = nullptr, qint64* size = nullptr);

// Appends to the file, creating it when missing, only when it is a regular file: opening a
// FIFO for writing would wait for a reader for ever. False when nothing was appended.
bool appendToRegularFile(const QString& path, const QByteArray& bytes);

// A stored file read no further than a bound.
struct BoundedRead {
    bool ok = false;
    QByteArray bytes;     // at most the bound
    bool cut = false;     // the file held more than the bound
    qint64 size = 0;      // the file's length when it was opened
    QString error;        // why it could not be read
    bool missing = false; // no file of that name: a case of its own, not worth a log line
};
BoundedRead readRegularFile(const QString& path, qint64 limit);

// Where unreadable or cut stored files are reported: the program's software log once a run
// has one. Lines arrive ready to log ("错误 ..."). The owner that set the reporter is the
// one that can take it away again.
void setStoredFileReporter(const void* owner, std::function<void(const QString&)> reporter);
void clearStoredFileReporter(const void* owner);
void reportStoredFile(const QString& line);

// "错误 不能读取 <path>: <reason>" and "错误 <path> 过大,<what was kept>", reported.
void reportUnreadable(const QString& path, const QString& reason);
// Reports a failed read unless the file is simply missing.
void reportUnreadable(const QString& path, const BoundedRead& read);
void reportCut(const QString& path, const QString& whatWasKept);

} // namespace pw::platform
