/*
 * Turns file, folder and drive facts into the Chinese texts shown by the information panel, the
 * status line and saved reports. describeFile is the main path: it reads facts, attributes and,
 * for .mp3 files, the ID3v1 tag through the given services, then builds the record and each tab's
 * text with the helpers here. DateTimeTexts speeds up writing many times. It keeps each day's
 * text, and when the locale's time format is simple it writes the digits itself instead of asking
 * QLocale each time.
 */
#include "fileinformation.h"

#include "common/filenames.h"
#include "core/platform/pathroutines.h"

#include <QUrl>

#include <cmath>

namespace pw::browser {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QString decimalText(double value, int maxDecimals) {
    qint64 scale = 1;
    for (int i = 0; i < maxDecimals; ++i)
        scale *= 10;
    // Rounding happens once at full scale, so carries reach the whole part. 2.96 with one decimal
    // gives 29.6, which rounds to 30; no digit is left after the point, so it reads "3".
    const qint64 scaled = std::llround(std::fabs(value) * static_cast<double>(scale));
    QString digits = QString::number(scaled % scale).rightJustified(maxDecimals, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    // No sign is written when the value rounds to zero, so -0.04 with one decimal reads "0".
    const QString sign = value < 0 && scaled != 0 ? QStringLiteral("-") : QString();
    const QString whole = sign + QString::number(scaled / scale);
    return digits.isEmpty() ? whole : whole + QLatin1Char('.') + digits;
}

QString groupedNumber(qint64 value) {
    QString digits = QString::number(value < 0 ? -value : value);
    // Commas go in from the right every three digits: for "1234567", first at 4 giving "1234,567",
    // then at 1 giving "1,234,567".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString sizeText(qint64 bytes) {
    // Each unit starts at 1024 of the one below, so 1024 bytes already reads "1.00 KB".
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" 字节");
    const auto twoDecimals = [](double value) { return QString::number(value, 'f', 2); };
    if (bytes < 1048576)
        return twoDecimals(bytes / 1024.0) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return twoDecimals(bytes / 1048576.0) + QStringLiteral(" MB");
    return twoDecimals(bytes / 1073741824.0) + QStringLiteral(" GB");
}

QString folderSizeText(qint64 bytes) {
    return sizeText(bytes);
}

QLocale interfaceLocale() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::Chinese)
        return system;
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QString dateTimeText(const QDateTime& when, const QLocale& locale) {
    return DateTimeTexts(locale).text(when);
}

namespace {

// The long time format names the time zone, which the system's time of day does not.
QString timeOfDayFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The trim also removes a blank left at either end where the zone stood; a blank in the middle
    // stays.
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

} // namespace

DateTimeTexts::DateTimeTexts(const QLocale& locale)
    : m_locale(locale), m_timeFormat(timeOfDayFormat(locale)) {
    // A format the parser refuses clears the pieces it had already collected, so text() hands the
    // whole time to QLocale.
    if (!parseTimeFormat())
        m_timePieces.clear();
}

// The pieces of the format as QLocale reads them; false for anything else it could hold
// (quotes, milliseconds, other letters, digits other than 0 to 9), which the locale writes.
bool DateTimeTexts::parseTimeFormat() {
    // appendTime writes ASCII digits, so a locale with other digits is left to QLocale.
    if (m_locale.zeroDigit() != QLatin1Char('0'))
        return false;
    const QString& f = m_timeFormat;
    // An AM/PM marker anywhere in the format, before or after the hours, makes 'h' a 12-hour
    // field.
    const bool twelveHour = f.contains(QLatin1Char('a'), Qt::CaseInsensitive);
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f.at(i);
        qsizetype run = 1;
        while (i + run < f.size() && f.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('H') || c == QLatin1Char('h') || c == QLatin1Char('m') ||
            c == QLatin1Char('s')) {
            // Three or more of one letter are refused, so a width is 1 (no leading zero) or 2.
            if (run > 2)
                return false;
            const TimePiece::Kind kind = c == QLatin1Char('m')                 ? TimePiece::Minute
                                         : c == QLatin1Char('s')               ? TimePiece::Second
                                         : c == QLatin1Char('h') && twelveHour ? TimePiece::Hour12
                                                                               : TimePiece::Hour24;
            m_timePieces.push_back({kind, int(run), {}, {}});
            i += run;
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // An "ap" pair counts as one marker. The case of its first letter decides the case:
            // "AP" and "Ap" write upper case, "ap" and "aP" lower case.
            const bool withP = i + 1 < f.size() && f.at(i + 1).toLower() == QLatin1Char('p');
            const bool upper = c == QLatin1Char('A');
            const QString am = m_locale.amText(), pm = m_locale.pmText();
            m_timePieces.push_back({TimePiece::AmPm, 1, upper ? am.toUpper() : am.toLower(),
                                    upper ? pm.toUpper() : pm.toLower()});
            i += withP ? 2 : 1;
        } else if (c.isLetter() || c == QLatin1Char('\'') || c.isDigit()) {
            return false;
        } else {
            // Runs of different separator characters join the previous literal, so ": " after the
            // hours becomes one piece.
            if (m_timePieces.empty() || m_timePieces.back().kind != TimePiece::Literal)
                m_timePieces.push_back({TimePiece::Literal, 1, {}, {}});
            m_timePieces.back().literal.append(f.mid(i, run));
            i += run;
        }
    }
    return true;
}

void DateTimeTexts::appendTime(QString& out, const QTime& time) const {
    const auto number = [&out](int value, int width) {
        // Width 1 writes 7 as "7" and 12 as "12"; width 2 writes 7 as "07".
        if (value >= 10 || width == 2)
            out.append(QLatin1Char(char('0' + value / 10)));
        out.append(QLatin1Char(char('0' + value % 10)));
    };
    for (const TimePiece& piece : m_timePieces) {
        switch (piece.kind) {
        case TimePiece::Literal:
            out.append(piece.literal);
            break;
        case TimePiece::Hour24:
            number(time.hour(), piece.width);
            break;
        case TimePiece::Hour12:
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            number(time.hour() % 12 == 0 ? 12 : time.hour() % 12, piece.width);
            break;
        case TimePiece::Minute:
            number(time.minute(), piece.width);
            break;
        case TimePiece::Second:
            number(time.second(), piece.width);
            break;
        case TimePiece::AmPm:
            // Hours before noon take the AM text, which the piece keeps in literal.
            out.append(time.hour() < 12 ? piece.literal : piece.pmText);
            break;
        }
    }
}

QString DateTimeTexts::text(const QDateTime& when) {
    if (!when.isValid())
        return {};
    const QDate date = when.date();
    auto day = m_dates.constFind(date);
    if (day == m_dates.cend())
        day = m_dates.insert(date, m_locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' '));
    if (m_timePieces.empty())
        return *day + m_locale.toString(when.time(), m_timeFormat);
    QString out;
    out.reserve(day->size() + 2 * m_timeFormat.size() + 8);
    out.append(*day);
    appendTime(out, when.time());
    return out;
}

QString attributeText(int a, AttributeBoxes* boxes) {
    AttributeBoxes ticked;
    QString text;
    // Bits are taken off from the highest down by comparing and subtracting, each step assuming
    // the higher bits are already gone. 16384, 2048, 32, 4, 2 and 1 write text; 64, 16 and 8 are
    // removed silently. For 35 (32 + 2 + 1) the text is "存档,隐藏,只读".
    if (a == 0)
        text = QStringLiteral("普通");
    if (a > 16383) {
        text += QStringLiteral("加密,");
        a -= 16384;
    }
    if (a > 2047) {
        text += QStringLiteral("压缩,");
        a -= 2048;
    }
    if (a > 63)
        a -= 64;
    if (a > 31) {
        text += QStringLiteral("存档,");
        ticked.archive = true;
        a -= 32;
    }
    if (a > 15)
        a -= 16;
    if (a > 7)
        a -= 8;
    if (a > 3) {
        text += QStringLiteral("系统,");
        ticked.system = true;
        a -= 4;
    }
    if (a > 1) {
        text += QStringLiteral("隐藏,");
        ticked.hidden = true;
        a -= 2;
    }
    if (a == 1) {
        text += QStringLiteral("只读");
        ticked.readOnly = true;
    }
    if (boxes)
        *boxes = ticked;
    return text;
}

FileInformation describeFile(const QString& path, const QString& entryName, const platform::FileSystem& fs,
                             const core::MediaTags& tags, const QLocale& locale) {
    FileInformation info;
    info.entryName = entryName;
    CurrentFileRecord& record = info.record;
    // A path starting with "//" loses one slash, so "//a/b" is read as "/a/b".
    record.path = path.startsWith(QLatin1String("//")) ? path.mid(1) : path;
    const QString name = platform::lastComponent(record.path);
    record.extension = platform::extensionOf(name);
    info.facts = fs.fileFacts(record.path);
    // Without facts, the size stays 0, so it reads "0 字节", and every date text is empty.
    if (info.facts) {
        record.size = info.facts->size;
        record.modified = info.facts->modified;
    }
    record.sizeText = sizeText(record.size);
    // Attributes that cannot be read count as 0, which writes "普通".
    info.attributes = fs.attributes(record.path).value_or(0);
    record.attributeText = attributeText(info.attributes, &info.boxes);

    // Takes one date member of the facts through a member pointer, so the three date lines share
    // the empty-when-missing rule.
    const auto date = [&](QDateTime platform::FileFacts::*field) {
        return info.facts ? dateTimeText((*info.facts).*field, locale) : QString();
    };
    const QString type = info.facts ? info.facts->typeDescription : QString();
    info.statusText = QStringLiteral("文件名称:") + common::shownText(entryName) +
                      QStringLiteral("  文件类型:") + type + QStringLiteral("  大小:") + record.sizeText +
                      QStringLiteral("  修改日期:") + date(&platform::FileFacts::modified) +
                      QStringLiteral("  属性:") + record.attributeText;
    info.generalText = kCrLf +
                       QStringList{
                           QStringLiteral("  文件名称:") + common::shownText(name),
                           QStringLiteral("  文件路径:") + common::shownText(record.path),
                           QStringLiteral("  文件类型:") + type,
                           QStringLiteral("  文件大小:") + record.sizeText + QLatin1Char('(') +
                               groupedNumber(record.size) + QStringLiteral(" 字节)"),
                           QString(),
                           QStringLiteral("  创建日期:") + date(&platform::FileFacts::created),
                           QStringLiteral("  修改日期:") + date(&platform::FileFacts::modified),
                           QStringLiteral("  访问日期:") + date(&platform::FileFacts::accessed),
                           QString(),
                           QStringLiteral("  文件属性:") + record.attributeText,
                       }
                           .join(kCrLf);

    if (record.isMp3()) {
        info.tag = tags.read(record.path);
        // Without a tag, the lines hold an empty tag's fields. The genre stays blank rather than
        // naming whatever the default genre number maps to.
        const core::Id3v1Tag tag = info.tag.value_or(core::Id3v1Tag{});
        info.id3Text = kCrLf +
                       QStringList{
                           QStringLiteral("  歌曲名称:") + tag.title.trimmed(),
                           QStringLiteral("  艺术家:") + tag.artist.trimmed(),
                           QStringLiteral("  唱片标题:") + tag.album.trimmed(),
                           QStringLiteral("  年代:") + tag.year.trimmed(),
                           QStringLiteral("  流派:") + (info.tag ? core::genreName(tag.genre) : QString()),
                           QStringLiteral("  备注:") + tag.comment.trimmed(),
                       }
                           .join(kCrLf);
    } else {
        info.id3Text = kCrLf + QStringLiteral("  这个文件没有ID3信息");
    }

    info.hasExtension = !record.extension.isEmpty();
    info.extensionCaption = info.hasExtension ? record.extension + QStringLiteral(" 扩展名信息")
                                              : QStringLiteral("此文件没有扩展名");
    return info;
}

QString selectionStatusText(int selectedCount) {
    return QStringLiteral("选择了 %1 个文件").arg(selectedCount);
}

QString folderSummary(const QString& folderPath, const QString& shortName, qint64 bytes) {
    return QStringLiteral("文件夹名称:") + common::shownText(platform::lastComponent(folderPath)) +
           QStringLiteral("  8.3 短名:") + common::shownText(shortName) + QStringLiteral("  大小:") +
           folderSizeText(bytes) + QStringLiteral(" (") + QString::number(bytes) + QStringLiteral(" 字节)");
}

QString folderSummary(const QString& folderPath, const QString& shortName,
                      const platform::FolderTally& tally) {
    // When the tally carries an error, that error replaces the size. Otherwise the size comes from
    // the byte count, and any unreadable folders are added as a note.
    if (!tally.error.isEmpty())
        return QStringLiteral("文件夹名称:") + common::shownText(platform::lastComponent(folderPath)) +
               QStringLiteral("  8.3 短名:") + common::shownText(shortName) +
               QStringLiteral("  大小:无法读取(") + tally.error + QLatin1Char(')');
    QString text = folderSummary(folderPath, shortName, tally.bytes);
    if (tally.unreadable > 0)
        text += QStringLiteral(" (另有 %1 个文件夹无法读取,没有计入)").arg(tally.unreadable);
    return text;
}

QString driveSummary(const platform::DriveInfo& drive) {
    // Sizes are in MB with at most one decimal, so 1572864 free bytes read "1.5".
    return QLatin1Char('[') + drive.volumeName + QStringLiteral("] ") +
           decimalText(drive.freeSpace / 1048576.0, 1) + QStringLiteral(" MB 在 ") +
           decimalText(drive.totalSize / 1048576.0, 1) + QStringLiteral(" MB 中可用") +
           QStringLiteral("  文件系统:") + drive.fileSystem + QStringLiteral("  网络共享名:") +
           (drive.shareName.isEmpty() ? QStringLiteral("没有共享") : drive.shareName);
}

QString informationText(const QString& generalText, const QString& id3Text) {
    return kCrLf + QStringLiteral("常规:") + kCrLf + generalText + kCrLf + kCrLf + QStringLiteral("ID3:") +
           kCrLf + id3Text + kCrLf;
}

QStringList savedInformationLines(const QDateTime& now, const QString& folder, const QString& filePath,
                                  const QString& information, const QLocale& locale) {
    return {
        QStringLiteral("Pathwick 生成此文件在 ") + dateTimeText(now, locale),
        QStringLiteral("文件夹 ") + common::shownText(folder) + QStringLiteral(" 的文件信息"),
        QString(),
        QStringLiteral("文件 ") + common::shownText(filePath) + QStringLiteral(" 的信息:"),
        information,
    };
}

QString searchAddress(const QString& searchUrl, const QString& name) {
    QString address = searchUrl;
    // replace changes the copy in address. The name is percent-encoded as UTF-8, so "a&b" becomes
    // "a%26b".
    return address.replace(QStringLiteral("%keyword"), QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

} // namespace pw::browser
