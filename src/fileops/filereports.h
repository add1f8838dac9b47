#pragma once

#include "browser/fileinformation.h"
#include "common/codepage.h"
#include "core/mediatag.h"
#include "core/platform/filesystem.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace pw::fileops {

// Texts of the file facts: the information panel's own.
using browser::attributeText; // "存档,隐藏,只读", "普通"
using browser::dateTimeText;  // the system's short date, a blank and its time of day with seconds
using browser::DateTimeTexts; // the same for many times
using browser::groupedNumber; // "1,536"
using browser::sizeText;      // "1023 字节", "1.00 KB", "1.50 KB", "3.00 GB"

// The "常规" text of a file: begins with CR LF, lines separated by CR LF, no line break at
// the end. Facts that could not be read leave their parts empty.
QString generalInfoText(const QString& path, const platform::FileFacts* facts, int attributes,
                        DateTimeTexts& dates);
// The "ID3" text: the tag's fields for an .mp3 file (empty fields when it has no tag or
// no reader is given), otherwise the line that says there is none.
QString id3InfoText(const QString& path, const core::MediaTags* tags);

// What the reports and lists need to know about the moment and the place they are made.
struct ReportContext {
    QString folder; // the open folder
    QDateTime now = QDateTime::currentDateTime();
    QLocale locale = QLocale::system();
    common::CodePage codePage = common::CodePage::utf8();
};

// "Pathwick 生成此文件在 " with the date and time.
QString reportHeader(const ReportContext& context);

// Where a report reads each file's facts. The information panel asks the file system for
// everything about one file, which includes a look at its content for the type; a report of
// thousands of files reads each file's times, size and attributes in one call through a
// reader of the folder and names the type by the extension, looked up once per extension,
// as the system's type descriptions go.
class ReportFacts {
public:
    explicit ReportFacts(const platform::FileSystem& fs);
    virtual ~ReportFacts();
    ReportFacts(const ReportFacts&) = delete;
    ReportFacts& operator=(const ReportFacts&) = delete;

    // The facts of the file `name` of the folder, its attributes among them. A report asks
    // from one thread at a time, which need not be its own.
    virtual std::optional<platform::FileFacts> facts(const QString& folder, const QString& name) const;

private:
    QString typeOf(const QString& fileName) const;

    const platform::FileSystem& m_fs;
    mutable QHash<QString, QString> m_types;
    mutable QString m_readerFolder;
    mutable std::unique_ptr<platform::FolderReader> m_reader;
};

// Writes the information report of the named files of the folder. The file appears whole
// or not at all: a write that fails half-way, or is cancelled between two files, leaves an
// existing file of that name as it was.
platform::OpResult writeInformationReport(const QString& target, const ReportContext& context,
                                          const std::vector<QString>& names, const ReportFacts& facts,
                                          const core::MediaTags* tags,
                                          const std::atomic_bool* cancel = nullptr);

struct FileListOptions {
    bool fullPaths = false;  // the user answered Yes
    bool withHeader = false; // the first filter of the save dialog was picked
    bool folderLine = false; // the "all files" command names the folder under the header
};

platform::OpResult writeFileList(const QString& target, const ReportContext& context,
                                 const std::vector<QString>& names, const FileListOptions& options,
                                 const std::atomic_bool* cancel = nullptr);

// The playlist's names: grouped by the media types in their order (";"-separated), file
// order within a group; extensions compared without regard to letter case.
QStringList playlistNames(const std::vector<QString>& names, const QString& mediaTypes);
platform::OpResult writePlaylist(const QString& target, const ReportContext& context,
                                 const QStringList& names);

// The name in lower or upper case; letters only change, so a name without letters is
// returned as it is.
QString caseConvertedName(const QString& name, bool toUpper);

} // namespace pw::fileops
