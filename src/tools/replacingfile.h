#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pw::tools {

// A file written beside its final name and renamed over it only once complete, so a
// crash, a full disk or a failed read never leaves a half-written file under that name.
// An existing file is replaced (the caller was asked to replace it) and keeps its
// permission bits; a read-only one is refused, as the system would refuse it in place.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open(const QString& finalPath);
    bool write(QByteArrayView bytes);
    // Writes what is buffered, closes and renames into place.
    bool commit();
    // Drops the temporary file; the final name is left as it was.
    void discard();

    int fd() const { return m_fd; }
    QString finalPath() const { return m_finalPath; }
    // The system's reason for the last failure.
    QString errorString() const { return m_error; }

private:
    bool flush();
    bool fail(int errorNumber);

    int m_fd = -1;
    QString m_finalPath;
    QByteArray m_tempName; // encoded for the system
    QByteArray m_finalName;
    QByteArray m_buffer;
    unsigned m_mode = 0;
    QString m_error;
};

} // namespace pw::tools
