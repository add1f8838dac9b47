#include "filereports.h"

#include "browser/pathroutines.h"
#include "core/atomicfile.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>

#include <cerrno>
#include <cmath>

namespace pw::fileops {

using browser::extensionOf;

using platform::OpResult;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString lastComponent(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Lines go out in the code page with CR LF, through a buffer, into a file that replaces
// the old one only once it is complete.
class ReportFile {
public:
    ReportFile(const QString& path, const common::CodePage& codePage) : m_file(path), m_codePage(codePage) {}

    OpResult open() {
        // The new file would replace a read-only one regardless of its permissions.
        if (core::isReadOnlyFile(m_file.fileName()))
            return OpResult::failure(platform::systemErrorText(EACCES));
        if (!m_file.open(QIODevice::WriteOnly))
            return OpResult::failure(m_file.errorString());
        m_buffer.reserve(kChunk + 4096);
        return OpResult::success();
    }
    void line(const QString& text = QString()) {
        m_buffer += m_codePage.encode(text);
        m_buffer += "\r\n";
        if (m_buffer.size() >= kChunk)
            flush();
    }
    OpResult commit() {
        flush();
        if (m_failed || !m_file.commit())
            return OpResult::failure(m_error.isEmpty() ? m_file.errorString() : m_error);
        return OpResult::success();
    }

private:
    void flush() {
        if (!m_failed && m_file.write(m_buffer) != m_buffer.size()) {
            m_failed = true;
            m_error = m_file.errorString();
            m_file.cancelWriting();
        }
        m_buffer.clear();
    }

    static constexpr qsizetype kChunk = 1 << 16;
    QSaveFile m_file;
    const common::CodePage& m_codePage;
    QByteArray m_buffer;
    QString m_error;
    bool m_failed = false;
};

} // namespace

namespace {

// The system's time format carries no time zone, which the long one has.
QString timeFormatOf(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

} // namespace

QString dateTimeText(const QDateTime& when, const QLocale& locale) {
    return DateTimeTexts(locale).text(when);
}

DateTimeTexts::DateTimeTexts(const QLocale& locale) : m_locale(locale), m_timeFormat(timeFormatOf(locale)) {}

QString DateTimeTexts::text(const QDateTime& when) {
    if (!when.isValid())
        return {};
    const QDate date = when.date();
    auto day = m_dates.constFind(date);
    if (day == m_dates.cend())
        day = m_dates.insert(date, m_locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' '));
    return *day + m_locale.toString(when.time(), m_timeFormat);
}

QString generalInfoText(const QString& path, const platform::FileFacts* facts, int attributes,
                        DateTimeTexts& dates) {
    const qint64 size = facts ? facts->size : 0;
    const auto date = [&](QDateTime platform::FileFacts::*field) {
        return facts ? dates.text(facts->*field) : QString();
    };
    QString text;
    text.reserve(320);
    text += kCrLf + QStringLiteral("  文件名称:") + lastComponent(path);
    text += kCrLf + QStringLiteral("  文件路径:") + path;
    text += kCrLf + QStringLiteral("  文件类型:") + (facts ? facts->typeDescription : QString());
    text += kCrLf + QStringLiteral("  文件大小:") + sizeText(size) + QLatin1Char('(') + groupedNumber(size) +
            QStringLiteral(" 字节)");
    text += kCrLf;
    text += kCrLf + QStringLiteral("  创建日期:") + date(&platform::FileFacts::created);
    text += kCrLf + QStringLiteral("  修改日期:") + date(&platform::FileFacts::modified);
    text += kCrLf + QStringLiteral("  访问日期:") + date(&platform::FileFacts::accessed);
    text += kCrLf;
    text += kCrLf + QStringLiteral("  文件属性:") + attributeText(attributes);
    return text;
}

QString id3InfoText(const QString& path, const core::MediaTags* tags) {
    if (extensionOf(lastComponent(path)) != QLatin1String("mp3"))
        return kCrLf + QStringLiteral("  这个文件没有ID3信息");
    const std::optional<core::Id3v1Tag> tag = tags ? tags->read(path) : std::nullopt;
    const auto field = [&](QString core::Id3v1Tag::*member) {
        return tag ? (*tag.*member).trimmed() : QString();
    };
    const QStringList lines{
        QStringLiteral("  歌曲名称:") + field(&core::Id3v1Tag::title),
        QStringLiteral("  艺术家:") + field(&core::Id3v1Tag::artist),
        QStringLiteral("  唱片标题:") + field(&core::Id3v1Tag::album),
        QStringLiteral("  年代:") + field(&core::Id3v1Tag::year),
        QStringLiteral("  流派:") + (tag ? core::genreName(tag->genre) : QString()),
        QStringLiteral("  备注:") + field(&core::Id3v1Tag::comment),
    };
    return kCrLf + lines.join(kCrLf);
}

QString reportHeader(const ReportContext& context) {
    return QStringLiteral("Pathwick 生成此文件在 ") + dateTimeText(context.now, context.locale);
}

QString pathInFolder(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

std::optional<platform::FileFacts> ReportFacts::facts(const QString& path) const {
    const QFileInfo info(path);
    platform::FileFacts facts;
    // The size reads all the facts in one call; asking whether the file exists first would
    // cost another.
    facts.size = info.size();
    if (!info.exists())
        return std::nullopt;
    facts.created = info.birthTime();
    facts.modified = info.lastModified();
    facts.accessed = info.lastRead();
    facts.typeDescription = typeOf(info.fileName());
    return facts;
}

int ReportFacts::attributes(const QString& path) const {
    return m_fs.attributes(path).value_or(0);
}

QString ReportFacts::typeOf(const QString& fileName) const {
    static const QMimeDatabase mimeDatabase;
    const QString extension = extensionOf(fileName);
    // Names without an extension ("Makefile") have types of their own.
    if (extension.isEmpty())
        return mimeDatabase.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).comment();
    auto known = m_types.constFind(extension);
    if (known == m_types.cend())
        known = m_types.insert(
            extension,
            mimeDatabase.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension)
                .comment());
    return *known;
}

OpResult writeInformationReport(const QString& target, const ReportContext& context,
                                const std::vector<QString>& names, const ReportFacts& source,
                                const core::MediaTags* tags) {
    ReportFile file(target, context.codePage);
    if (OpResult r = file.open(); !r)
        return r;
    file.line(reportHeader(context));
    file.line(QStringLiteral("文件夹 ") + context.folder + QStringLiteral(" 的文件信息"));
    const QString hyphens(30, QLatin1Char('-'));
    DateTimeTexts dates(context.locale);
    for (const QString& name : names) {
        const QString path = pathInFolder(context.folder, name);
        const std::optional<platform::FileFacts> facts = source.facts(path);
        const int attributes = source.attributes(path);
        file.line();
        file.line(hyphens);
        file.line();
        file.line(QStringLiteral("文件 ") + name + QStringLiteral(" 的信息:"));
        file.line();
        file.line(QStringLiteral("基本信息"));
        file.line(generalInfoText(path, facts ? &*facts : nullptr, attributes, dates));
        if (extensionOf(name) == QLatin1String("mp3")) {
            file.line();
            file.line(QStringLiteral("ID3信息"));
            file.line(id3InfoText(path, tags));
        }
    }
    return file.commit();
}

OpResult writeFileList(const QString& target, const ReportContext& context, const std::vector<QString>& names,
                       const FileListOptions& options) {
    ReportFile file(target, context.codePage);
    if (OpResult r = file.open(); !r)
        return r;
    if (options.withHeader) {
        file.line(reportHeader(context));
        if (options.folderLine)
            file.line(QStringLiteral("文件夹 ") + context.folder + QStringLiteral(" 的文件列表"));
        file.line();
    }
    for (const QString& name : names)
        file.line(options.fullPaths ? pathInFolder(context.folder, name) : name);
    return file.commit();
}

QStringList playlistNames(const std::vector<QString>& names, const QString& mediaTypes) {
    QStringList result;
    std::vector<QString> extensions;
    extensions.reserve(names.size());
    for (const QString& name : names)
        extensions.push_back(extensionOf(name));
    for (const QString& type : mediaTypes.split(QLatin1Char(';'))) {
        const QString wanted = type.toLower();
        for (size_t i = 0; i < names.size(); ++i) {
            if (extensions[i] == wanted && names[i].contains(QLatin1Char('.')))
                result << names[i];
        }
    }
    return result;
}

OpResult writePlaylist(const QString& target, const ReportContext& context, const QStringList& names) {
    ReportFile file(target, context.codePage);
    if (OpResult r = file.open(); !r)
        return r;
    file.line(QStringLiteral("#EXTM3U"));
    for (const QString& name : names) {
        file.line(QStringLiteral("#EXTINF:0,") + name);
        file.line(pathInFolder(context.folder, name));
    }
    return file.commit();
}

QString caseConvertedName(const QString& name, bool toUpper) {
    return toUpper ? name.toUpper() : name.toLower();
}

} // namespace pw::fileops
