/*
 * Writes three text reports of a folder's files (an information report, a plain file list and an
 * M3U playlist) and builds the "常规" and ID3 texts that the information report shares with the
 * information panel. Every writer goes through ReportFile, which encodes lines in the context's
 * code page with CR LF and replaces the target only at commit, so returning early on an open
 * failure or a cancel leaves an existing file as it was. ReportFacts keeps one folder reader and a
 * per-extension table of type names, and the information report reads facts in batches of 256 on a
 * second thread while it writes the previous batch. caseConvertedName changes letter case but
 * leaves the lone low surrogates of raw-byte names as they are.
 */
#include "filereports.h"
#include "common/typenames.h"

#include "common/atomicfile.h"
#include "common/filenames.h"
#include "core/jobs/cancelflag.h"
#include "core/platform/pathroutines.h"

#include <QMimeDatabase>

#include <cerrno>
#include <cmath>
#include <future>

namespace pw::fileops {

using platform::extensionOf;

using platform::OpResult;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Everything after the last '/'. A path with no '/' comes back whole, because lastIndexOf gives -1
// and -1 + 1 is 0.
QString lastComponent(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Lines go out in the code page with CR LF into a file that replaces the old one only once
// it is complete. A failed write is told by the commit.
class ReportFile {
public:
    ReportFile(const QString& path, const common::CodePage& codePage) : m_file(path), m_codePage(codePage) {}

    // Turns the writer's result into an OpResult that carries its error text, so each report
    // function can return it unchanged.
    OpResult open() { return m_file.open() ? OpResult::success() : OpResult::failure(m_file.errorString()); }
    // With no argument it writes only CR LF, which the file list uses for the blank line after its
    // header.
    void line(const QString& text = QString()) {
        m_file.write(m_codePage.encode(text));
        m_file.write("\r\n");
    }
    // A line that leads a program back to a file: a name kept in bytes that are not UTF-8
    // goes out in exactly those bytes, since no code page would give them back.
    void nameLine(const QString& path) {
        // A name without raw bytes goes through the code page like any other line.
        if (!common::holdsRawBytes(path))
            return line(path);
        // The raw bytes are written unencoded, so the code page never touches them.
        m_file.write(common::bytesFromName(path));
        m_file.write("\r\n");
    }
    // Text that brings its own line ends.
    void write(const QString& text) { m_file.write(m_codePage.encode(text)); }
    // Each writer ends here. Every early return skips this call, and that is how a cancelled or
    // failed report leaves the target untouched.
    OpResult commit() {
        return m_file.commit() ? OpResult::success() : OpResult::failure(m_file.errorString());
    }

private:
    common::AtomicFileWriter m_file;
    // This is a reference, so the ReportContext passed to a writer must outlive its ReportFile.
    // The writers below keep both alive for the whole call.
    const common::CodePage& m_codePage;
};

} // namespace

namespace {

// The "常规" text written onto the end of `out`, as generalInfoText returns it.
void appendGeneralInfoText(QString& out, const QString& path, QStringView name,
                           const platform::FileFacts* facts, int attributes, DateTimeTexts& dates) {
    // Without facts the size parts still show the texts for 0, while the type and the three dates
    // stay empty.
    const qint64 size = facts ? facts->size : 0;
    // Writes nothing when facts is null, so the invalid QDateTime passed in that case is never
    // formatted.
    const auto date = [&](const QDateTime& when) {
        if (facts)
            out += dates.text(when);
    };
    // Each label line begins after a kCrLf, and the doubled kCrLf lines split the name, path, type
    // and size group from the dates and the attributes. Nothing follows the attribute text, so
    // callers add their own line end.
    out += kCrLf;
    out += QStringLiteral("  文件名称:");
    out += common::shownText(name);
    out += kCrLf;
    out += QStringLiteral("  文件路径:");
    out += common::shownText(path);
    out += kCrLf;
    out += QStringLiteral("  文件类型:");
    if (facts)
        out += facts->typeDescription;
    out += kCrLf;
    out += QStringLiteral("  文件大小:");
    out += sizeText(size);
    out += QLatin1Char('(');
    out += groupedNumber(size);
    out += QStringLiteral(" 字节)");
    out += kCrLf;
    out += kCrLf;
    out += QStringLiteral("  创建日期:");
    date(facts ? facts->created : QDateTime());
    out += kCrLf;
    out += QStringLiteral("  修改日期:");
    date(facts ? facts->modified : QDateTime());
    out += kCrLf;
    out += QStringLiteral("  访问日期:");
    date(facts ? facts->accessed : QDateTime());
    out += kCrLf;
    out += kCrLf;
    out += QStringLiteral("  文件属性:");
    out += attributeText(attributes);
}

} // namespace

QString generalInfoText(const QString& path, const platform::FileFacts* facts, int attributes,
                        DateTimeTexts& dates) {
    QString text;
    // Room is reserved up front so that the appends below rarely reallocate.
    text.reserve(320);
    // The name is a view into path after its last '/', so no second string is built.
    appendGeneralInfoText(text, path, QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1), facts,
                          attributes, dates);
    return text;
}

// Only the extension decides. A name whose extension is "mp3" gets the six tag lines even when it
// has no tag, and every other file gets the single line that says there is none.
QString id3InfoText(const QString& path, const core::MediaTags* tags) {
    if (platform::extensionOf(lastComponent(path)) != QLatin1String("mp3"))
        return kCrLf + QStringLiteral("  这个文件没有ID3信息");
    // With no reader or no tag, tag stays empty, and every field below becomes an empty text after
    // its label.
    const std::optional<core::Id3v1Tag> tag = tags ? tags->read(path) : std::nullopt;
    // Reads one QString member of the tag through a pointer to member and trims its whitespace.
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
    // Begins with CR LF and ends without one, which matches the shape of the general text.
    return kCrLf + lines.join(kCrLf);
}

QString reportHeader(const ReportContext& context) {
    // The date and time come from the context's now and locale, so every line that one context
    // writes shows the same moment.
    return QStringLiteral("Pathwick 生成此文件在 ") + dateTimeText(context.now, context.locale);
}

ReportFacts::ReportFacts(const platform::FileSystem& fs) : m_fs(fs) {}

ReportFacts::~ReportFacts() = default;

std::optional<platform::FileFacts> ReportFacts::facts(const QString& folder, const QString& name) const {
    // The reader is made again only when the folder changes. A report asks about one folder, so it
    // opens one reader for the whole run. Because the members are mutable behind a const method,
    // two threads must never ask at once.
    if (!m_reader || folder != m_readerFolder) {
        m_reader = m_fs.folderReader(folder);
        m_readerFolder = folder;
    }
    // One call fetches the times, the size and the attributes. When the file cannot be read the
    // result is empty, and its type is not looked up.
    std::optional<platform::FileFacts> facts =
        m_reader->factsOf(name, platform::FactTimes | platform::FactSize | platform::FactAttributes);
    if (facts)
        facts->typeDescription = typeOf(name);
    return facts;
}

QString ReportFacts::typeOf(const QString& fileName) const {
    // The database is built once, on the first call from any ReportFacts.
    static const QMimeDatabase mimeDatabase;
    const QString extension = platform::extensionOf(fileName);
    // Names without an extension ("Makefile") have types of their own.
    if (extension.isEmpty())
        return common::chineseTypeName(mimeDatabase.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension));
    // Results are cached per extension. For example, "a.pdf" and "b.pdf" cost one database lookup
    // of "x.pdf", because the "x." prefix makes MatchExtension see only the extension. Names
    // without an extension are not cached, because the whole name decides their type.
    auto known = m_types.constFind(extension);
    if (known == m_types.cend())
        known =
            m_types.insert(extension, common::chineseTypeName(mimeDatabase.mimeTypeForFile(
                                          QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension)));
    return *known;
}

OpResult writeInformationReport(const QString& target, const ReportContext& context,
                                const std::vector<QString>& names, const ReportFacts& source,
                                const core::MediaTags* tags, const std::atomic_bool* cancel) {
    ReportFile file(target, context.codePage);
    if (OpResult r = file.open(); !r)
        return r;
    file.line(reportHeader(context));
    file.line(QStringLiteral("文件夹 ") + common::shownText(context.folder) + QStringLiteral(" 的文件信息"));
    // A line of 30 '-' comes before each file's block.
    const QString hyphens(30, QLatin1Char('-'));
    DateTimeTexts dates(context.locale);
    // The facts of the next files are read on a second thread while these are written.
    using Batch = std::vector<std::optional<platform::FileFacts>>;
    constexpr size_t kBatch = 256;
    // Reads the facts of names[from] up to, but not including, names[min(size, from + 256)], so
    // the last batch may be short.
    const auto readBatch = [&source, &context, &names](size_t from) {
        Batch batch;
        for (size_t i = from; i < std::min(names.size(), from + kBatch); ++i)
            batch.push_back(source.facts(context.folder, names[i]));
        return batch;
    };
    // Reading ahead inside the job's own work, not a job of its own.
    std::future<Batch> nextBatch = std::async(std::launch::async | std::launch::deferred, readBatch, 0);
    Batch batch;
    // Each file's block is put together in one text and encoded in one go.
    QString block;
    for (size_t i = 0; i < names.size(); ++i) {
        // Checked before each file. The return skips the commit, and if a read-ahead is still
        // running, the future's destructor waits for it, since a future from std::async blocks
        // until its task ends.
        if (core::cancelRequested(cancel))
            return OpResult::failure(platform::systemErrorText(ECANCELED));
        // At every multiple of 256 the loop waits for the batch it needs and starts the next read
        // only after that. This keeps at most one read in flight, which is what ReportFacts
        // requires. With 600 names, reads start at 0, 256 and 512; at i = 512 no read starts,
        // because 768 is not below 600.
        if (i % kBatch == 0) {
            batch = nextBatch.get();
            if (i + kBatch < names.size())
                nextBatch = std::async(std::launch::async | std::launch::deferred, readBatch, i + kBatch);
        }
        const QString& name = names[i];
        const QString path = platform::joinPath(context.folder, name);
        // i % kBatch indexes into the batch that covers i.
        const std::optional<platform::FileFacts>& facts = batch[i % kBatch];
        // truncate keeps the capacity, so later files reuse the same buffer.
        block.truncate(0);
        block += kCrLf;
        block += hyphens;
        block += kCrLf;
        block += kCrLf;
        block += QStringLiteral("文件 ");
        block += common::shownText(name);
        block += QStringLiteral(" 的信息:");
        block += kCrLf;
        block += kCrLf;
        block += QStringLiteral("基本信息");
        block += kCrLf;
        appendGeneralInfoText(block, path, name, facts ? &*facts : nullptr, facts ? facts->attributes : 0,
                              dates);
        block += kCrLf;
        if (platform::extensionOf(name) == QLatin1String("mp3")) {
            block += kCrLf;
            block += QStringLiteral("ID3信息");
            block += kCrLf;
            block += id3InfoText(path, tags);
            block += kCrLf;
        }
        // write rather than line, since the block already carries its CR LFs.
        file.write(block);
    }
    return file.commit();
}

OpResult writeFileList(const QString& target, const ReportContext& context, const std::vector<QString>& names,
                       const FileListOptions& options, const std::atomic_bool* cancel) {
    ReportFile file(target, context.codePage);
    if (OpResult r = file.open(); !r)
        return r;
    // withHeader decides both the header and the blank line after it, and folderLine adds its line
    // only under a header.
    if (options.withHeader) {
        file.line(reportHeader(context));
        if (options.folderLine)
            file.line(QStringLiteral("文件夹 ") + common::shownText(context.folder) +
                      QStringLiteral(" 的文件列表"));
        file.line();
    }
    for (size_t i = 0; i < names.size(); ++i) {
        // Cancel is polled every 4096 names, starting at i = 0, to keep long lists cheap. The
        // check after the loop catches a cancel that came during the last stretch, before the
        // commit can replace the target.
        if (i % 4096 == 0 && core::cancelRequested(cancel))
            return OpResult::failure(platform::systemErrorText(ECANCELED));
        // nameLine keeps raw-byte names as their bytes, so a program reading the list can open the
        // files.
        file.nameLine(options.fullPaths ? platform::joinPath(context.folder, names[i]) : names[i]);
    }
    if (core::cancelRequested(cancel))
        return OpResult::failure(platform::systemErrorText(ECANCELED));
    return file.commit();
}

QStringList playlistNames(const std::vector<QString>& names, const QString& mediaTypes) {
    QStringList result;
    // Extensions are computed once, not once per media type.
    std::vector<QString> extensions;
    extensions.reserve(names.size());
    for (const QString& name : names)
        extensions.push_back(platform::extensionOf(name));
    // The outer loop runs over types, which gives the grouping. With types "mp3;wav" and names
    // a.wav, b.mp3, c.mp3, the result is b.mp3, c.mp3, a.wav. The check for a '.' keeps names
    // without an extension, whose extension is empty, from matching an empty type such as the one
    // in "mp3;;wav".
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
    // An M3U with extended info. Each entry is an #EXTINF line with duration 0 and the shown name,
    // followed by the full path as its bytes.
    file.line(QStringLiteral("#EXTM3U"));
    for (const QString& name : names) {
        file.line(QStringLiteral("#EXTINF:0,") + common::shownText(name));
        file.nameLine(platform::joinPath(context.folder, name));
    }
    return file.commit();
}

QString caseConvertedName(const QString& name, bool toUpper) {
    const auto convert = [toUpper](QStringView text) {
        return toUpper ? text.toString().toUpper() : text.toString().toLower();
    };
    // The plain case converts the whole name in one call.
    if (!common::holdsRawBytes(name))
        return convert(name);
    // Qt's case mapping turns a lone surrogate into U+FFFD: the bytes a name keeps that way
    // are left out of it, so that only letters change.
    QString converted;
    converted.reserve(name.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // A low surrogate with no high surrogate just before it is one of the kept raw bytes. The
        // text between such bytes is converted piece by piece, and each byte is copied between the
        // pieces unchanged. A pair of surrogates forms a real character and is converted with its
        // piece.
        const bool kept =
            QChar::isLowSurrogate(c) && (i == 0 || !QChar::isHighSurrogate(name[i - 1].unicode()));
        if (!kept)
            continue;
        converted += convert(QStringView(name).sliced(start, i - start));
        converted += name[i];
        start = i + 1;
    }
    // The last piece runs from the last kept byte to the end, or covers the whole name when none
    // was found.
    converted += convert(QStringView(name).sliced(start));
    return converted;
}

} // namespace pw::fileops
