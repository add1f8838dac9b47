#pragma once

#include "browser/currentfilerecord.h"
#include "core/mediatag.h"
#include "core/platform/filesystem.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace pw::browser {

// At most that many decimals, and a point only when decimals follow it ("1", "1.5").
QString decimalText(double value, int maxDecimals);
// "##,##0": 1536 -> "1,536".
QString groupedNumber(qint64 value);
// A size: "1023 字节", "1.00 KB", "1.50 KB", "3.00 GB", two decimals in every unit.
QString sizeText(qint64 bytes);
QString folderSizeText(qint64 bytes);
// The locale the interface's dates are written in: the system's when it is Chinese, else
// Simplified Chinese, as every other text of the interface is.
QLocale interfaceLocale();
// The short date, a blank and the time of day with seconds; empty when invalid.
QString dateTimeText(const QDateTime& when, const QLocale& locale = interfaceLocale());

// The same texts for many times, as a report of thousands of files needs them: the formats
// are read once, each day's text is kept, and the time of day is written directly when its
// format holds only hours, minutes, seconds, the AM/PM text and separators.
class DateTimeTexts {
public:
    explicit DateTimeTexts(const QLocale& locale);
    QString text(const QDateTime& when);

private:
    struct TimePiece {
        enum Kind { Literal, Hour24, Hour12, Minute, Second, AmPm } kind;
        int width = 1;
        QString literal; // a Literal's text; the AM text of an AM/PM piece
        QString pmText;
    };
    bool parseTimeFormat();
    void appendTime(QString& out, const QTime& time) const;

    QLocale m_locale;
    QString m_timeFormat;
    std::vector<TimePiece> m_timePieces; // empty: the locale writes the time
    QHash<QDate, QString> m_dates;
};

// The attribute boxes of the attributes page, in their order: 存档, 只读, 隐藏, 系统.
struct AttributeBoxes {
    bool archive = false;
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool operator==(const AttributeBoxes&) const = default;
};
// The attribute text ("普通" for 0) and the boxes it ticks.
QString attributeText(int attributes, AttributeBoxes* boxes = nullptr);

// Everything the file information routine shows about one file.
struct FileInformation {
    CurrentFileRecord record;
    QString entryName; // the file list's current entry
    std::optional<platform::FileFacts> facts;
    int attributes = 0; // 0 when they cannot be read
    AttributeBoxes boxes;
    std::optional<core::Id3v1Tag> tag; // read for .mp3 files only
    QString statusText;                // before the selection-count override
    QString generalText;               // "常规"
    QString id3Text;                   // "ID3"
    QString extensionCaption;          // the extension button's caption
    bool hasExtension = false;
};

// Reads the file's facts, attributes and tag and builds the record and the texts. Facts that
// cannot be read leave their parts of the texts empty; nothing here blocks on a file that
// is not a regular one.
FileInformation describeFile(const QString& path, const QString& entryName, const platform::FileSystem& fs,
                             const core::MediaTags& tags, const QLocale& locale = interfaceLocale());

// The status line while several files are selected.
QString selectionStatusText(int selectedCount);

// "文件夹名称:..." for a folder of the folder list.
QString folderSummary(const QString& folderPath, const QString& shortName, qint64 bytes);
// The same from a walk that may have met folders it could not read: it says so instead of
// passing off what it could not count as "0 字节".
QString folderSummary(const QString& folderPath, const QString& shortName,
                      const platform::FolderTally& tally);
// "[volume] 1.5 MB 在 10. MB 中可用  文件系统:...  网络共享名:..." for a drive.
QString driveSummary(const platform::DriveInfo& drive);

// The text that is copied and saved: each of "常规" and "ID3" as CR LF, caption, ":",
// CR LF, the tab's text, CR LF.
QString informationText(const QString& generalText, const QString& id3Text);
// The saved information file's lines (each ends in CR LF when written).
QStringList savedInformationLines(const QDateTime& now, const QString& folder, const QString& filePath,
                                  const QString& information, const QLocale& locale = interfaceLocale());

// The search address: every "%keyword" replaced by the name, percent-encoded, so that a
// name with "&", "#" or blanks stays one search term.
QString searchAddress(const QString& searchUrl, const QString& name);

} // namespace pw::browser
