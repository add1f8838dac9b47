#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pw::common {

// The two steps of a safe write that reach the folder: making the hidden file beside the
// target and moving it over the target's name. The main program's file system takes them
// too, so that a test can refuse either.
class WriteSteps {
public:
    virtual ~WriteSteps() = default;
    // A new empty file for writing, never over an existing name, with the permissions a new
    // file gets (0666 under the creation mask). The descriptor, or -1 with errno set.
    virtual int createFile(const QString& path) = 0;
    // Puts the finished file under the target's name in one step, replacing what is there.
    // Empty on success, else the reason.
    virtual QString replaceWithFinished(const QString& finished, const QString& target) = 0;
};

// The system's own steps.
WriteSteps& systemWriteSteps();

// Whether a file whose folder takes no new files may be overwritten where it stands. Such a
// write is no longer one step: a failure part way leaves the file cut short.
enum class InPlace { Refused, Allowed };

// Writes a new content for a file under a hidden name beside it and puts it under the
// file's name in one step once it is whole: a crash, a failed write, a cancel or a writer
// dropped without commit leaves the old file as it was and no hidden file. The file is
// reached by the exact bytes of its name. An existing file keeps its permission bits, a new
// one gets those of any new file. A link stays a link: the file it leads to gets the
// content, and is made where the link points when it is missing. A folder or a read-only
// file under the name is refused, also for the superuser, whom the system would let write.
class AtomicFileWriter {
public:
    // steps make the hidden file and put it in place; tests hand some that refuse.
    explicit AtomicFileWriter(QString path, InPlace inPlace = InPlace::Refused,
                              WriteSteps& steps = systemWriteSteps());
    ~AtomicFileWriter(); // an uncommitted write is taken back
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Each returns false on failure, with the system's reason in errorString(); after a
    // failure nothing is left to take back and the later calls fail with the same reason.
    bool open();
    // Buffered: large files go out in blocks of a mebibyte.
    bool write(QByteArrayView bytes);
    // The descriptor being written, for callers that write through it themselves; what was
    // buffered is written first. -1 when not open.
    int fd();
    bool commit();
    void cancel();

    QString errorString() const { return m_error; }

private:
    bool flush();
    bool fail(int errorNumber);
    bool openInPlace(int createError);

    QString m_path;
    InPlace m_inPlace;
    WriteSteps& m_steps;
    QByteArray m_target; // the file that gets the content, a link's target resolved
    QByteArray m_temp;   // empty while writing in place
    QByteArray m_buffer;
    QString m_error;
    int m_fd = -1;
    bool m_replaces = false; // an existing file gets the content
};

// Replaces the file's content as one step through AtomicFileWriter. Returns false with the
// reason on failure.
bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error = nullptr,
                         InPlace inPlace = InPlace::Refused);

} // namespace pw::common
