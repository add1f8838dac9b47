#pragma once

#include <QByteArray>
#include <QString>

namespace pw::core {

// True when the file exists and carries the read-only attribute.
bool isReadOnlyFile(const QString& path);

// Writes a new content for a file under a hidden name beside it and puts it under the
// file's name in one step once it is whole: a crash or a failed write leaves either the old
// file or the new one, never a half-written or missing file. The file is reached by the
// exact bytes of its name, and a file that existed keeps its permissions.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(QString path);
    ~AtomicFileWriter(); // an uncommitted write is taken back
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False with the system's reason; a read-only file is refused (the replacing rename
    // would not look at its permissions).
    bool open(QString* error);
    bool write(const char* data, qsizetype size, QString* error);
    bool commit(QString* error);
    void cancel();

private:
    QString m_path;
    QByteArray m_temp;
    int m_fd = -1;
};

// Replaces the file's content as one step through AtomicFileWriter. Returns false with the
// reason on failure.
bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error = nullptr);

} // namespace pw::core
