#include "renamerules.h"

#include "core/mediatag.h"
#include "core/platform/filesystem.h"

#include <QDateTime>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <array>
#include <cmath>
#include <future>

namespace pw::rename {

QString counterText(qint64 value, int minimumDigits) {
    QString text = QString::number(value);
    if (text.size() < minimumDigits)
        text.prepend(QString(minimumDigits - text.size(), QLatin1Char('0')));
    return text;
}

QString baseNameOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString shortNumber(double value) {
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text; // the point itself stays: "2."
}

QString autoSizeText(qint64 size) {
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" 字节");
    if (size < 1048576)
        return shortNumber(double(size) / 1024.0) + QStringLiteral(" KB");
    return shortNumber(double(size) / 1048576.0) + QStringLiteral(" MB");
}

qint64 counterBoxValue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
        if (whole < 1000000000000LL)
            whole = whole * 10 + (text.at(i).unicode() - '0');
        ++i;
    }
    // The fraction only decides the rounding: above a half goes up, exactly a half goes to
    // the even neighbour. Decided on the digits, so 2.5 is a half and not 2.4999...
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        int first = -1;
        bool restNonZero = false;
        while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
            const int digit = text.at(i).unicode() - '0';
            if (first < 0)
                first = digit;
            else if (digit != 0)
                restNonZero = true;
            ++i;
        }
        if (first > 5 || (first == 5 && (restNonZero || whole % 2 == 1)))
            ++whole;
    }
    return negative ? -whole : whole;
}

// Which names have a type that their extension alone decides, and the type of each such
// extension once it has been read. The type database decides by name where exactly one type
// claims the name and by content otherwise; past a few patterns that look at the whole name
// ("Makefile", "README*", "*.so.[0-9]*"), a name's claims are those of its last few
// dot-separated parts, so these parts key the cache.
class FileTypeNames {
public:
    // The cache key of a name whose type its extension decides, or an empty string.
    QString keyOf(const QString& name) {
        const Globs& globs = databaseGlobs();
        qsizetype from = name.size();
        for (int part = 0; part < globs.suffixParts; ++part) {
            const qsizetype dot = from > 0 ? name.lastIndexOf(QLatin1Char('.'), from - 1) : -1;
            if (dot < 0)
                break;
            from = dot;
        }
        if (from == name.size() || from == name.size() - 1 || globs.wholeName.match(name).hasMatch())
            return QString();
        const QString key = name.mid(from + 1);
        auto known = m_decided.constFind(key);
        if (known == m_decided.cend()) {
            const QList<QMimeType> claims = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + key);
            known = m_decided.insert(key, claims.size() == 1);
        }
        return known.value() ? key : QString();
    }
    const QString* typeOf(const QString& key) const {
        const auto it = m_types.constFind(key);
        return it == m_types.cend() ? nullptr : &it.value();
    }
    void remember(const QString& key, const QString& type) { m_types.insert(key, type); }

private:
    struct Globs {
        int suffixParts = 1;          // the most dot-separated parts an "*.ext" pattern has
        QRegularExpression wholeName; // every other pattern
    };
    static const Globs& databaseGlobs() {
        static const Globs globs = [] {
            Globs g;
            QStringList others;
            const QRegularExpression plainSuffix(QStringLiteral("^\\*\\.[^*?\\[\\]]+$"));
            for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
                for (const QString& pattern : type.globPatterns()) {
                    if (plainSuffix.match(pattern).hasMatch())
                        g.suffixParts = std::max<int>(g.suffixParts, int(pattern.count(QLatin1Char('.'))));
                    else
                        others << QStringLiteral("(?:%1)").arg(
                            QRegularExpression::wildcardToRegularExpression(
                                pattern, QRegularExpression::UnanchoredWildcardConversion));
                }
            }
            // Anchored here, so a pattern's "*" does not reach past the name.
            g.wholeName =
                QRegularExpression(others.isEmpty() ? QStringLiteral("(?!)")
                                                    : QStringLiteral("\\A(?:%1)\\z").arg(others.join(u'|')),
                                   QRegularExpression::CaseInsensitiveOption);
            g.wholeName.optimize();
            return g;
        }();
        return globs;
    }

    QHash<QString, bool> m_decided;
    QHash<QString, QString> m_types;
};

namespace {

// What one row's file tells the tokens; each kind is read on first need only.
class RowFacts {
public:
    RowFacts(const platform::FileSystem& fileSystem, platform::FolderReader& folderReader,
             FileTypeNames& types, const core::MediaTags* tags, const QString& folder, const QString& name)
        : m_fileSystem(fileSystem), m_folderReader(folderReader), m_types(types), m_tags(tags),
          m_folder(folder), m_name(name) {}

    // Asks the file system for the parts named and for those asked before; a file that
    // could not be read is not asked again.
    const platform::FileFacts* facts(int parts) {
        // The type of an extension read for an earlier row serves this one.
        if ((parts & platform::FactType) && !(m_parts & platform::FactType)) {
            if (!m_typeKey)
                m_typeKey = m_types.keyOf(m_name);
            if (!m_typeKey->isEmpty() && m_types.typeOf(*m_typeKey))
                parts &= ~platform::FactType;
        }
        if (!m_factsRead || (!m_failed && (m_parts & parts) != parts)) {
            m_factsRead = true;
            m_parts |= parts;
            m_facts = m_folderReader.factsOf(m_name, m_parts);
            m_failed = !m_facts;
            if (m_facts && (m_parts & platform::FactType) && !m_typeKey->isEmpty())
                m_types.remember(*m_typeKey, m_facts->typeDescription);
        }
        return m_facts ? &*m_facts : nullptr;
    }
    // Of facts() that asked for the type.
    QString typeDescription() const {
        if (m_parts & platform::FactType)
            return m_facts->typeDescription;
        return *m_types.typeOf(*m_typeKey);
    }
    std::optional<int> attributes() {
        if (!m_attributesRead) {
            m_attributesRead = true;
            m_attributes = m_fileSystem.attributes(path());
        }
        return m_attributes;
    }
    // Nothing for a file that is no MP3 or whose tag cannot be read: the tokens become empty.
    const core::Id3v1Tag* tag(bool isMp3) {
        if (!m_tagRead) {
            m_tagRead = true;
            if (isMp3 && m_tags)
                m_tag = m_tags->read(path());
        }
        return m_tag ? &*m_tag : nullptr;
    }

private:
    QString path() const { return platform::joinPath(m_folder, m_name); }

    const platform::FileSystem& m_fileSystem;
    platform::FolderReader& m_folderReader;
    FileTypeNames& m_types;
    const core::MediaTags* m_tags;
    const QString& m_folder;
    const QString& m_name;
    bool m_factsRead = false;
    bool m_failed = false;
    int m_parts = 0;
    bool m_attributesRead = false;
    bool m_tagRead = false;
    std::optional<platform::FileFacts> m_facts;
    std::optional<QString> m_typeKey;
    std::optional<int> m_attributes;
    std::optional<core::Id3v1Tag> m_tag;
};

QString tagText(QString text) {
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text.trimmed();
}

QString lastComponent(const QString& folder) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    if (f == QLatin1String("/"))
        return QString();
    return f.mid(f.lastIndexOf(QLatin1Char('/')) + 1);
}

QString firstCharacterUpper(const QString& text) {
    if (text.isEmpty())
        return text;
    const qsizetype len = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(len).toUpper() + text.mid(len);
}

// Every token, in the order of replacement.
enum Token : int {
    TokC,
    TokN,
    TokE,
    TokDate, // eighteen: creation, modified, access; each year, month, day, hour, minute, second
    TokSA = TokDate + 18,
    TokSB,
    TokSK,
    TokSM,
    TokSG,
    TokMIN,
    TokMIA,
    TokMIL,
    TokMIY,
    TokMIG,
    TokMIR,
    TokOAN,
    TokOAE,
    TokOAC,
    TokOAA,
    TokOAS,
    TokOAH,
    TokOAR,
    TokONO,
    TokONF,
    TokOT,
    kTokenCount
};

constexpr QLatin1StringView kTokens[kTokenCount] = {
    QLatin1StringView("[C]"),    QLatin1StringView("[N]"),    QLatin1StringView("[E]"),
    QLatin1StringView("[D.CY]"), QLatin1StringView("[D.CM]"), QLatin1StringView("[D.CD]"),
    QLatin1StringView("[D.Ch]"), QLatin1StringView("[D.Cm]"), QLatin1StringView("[D.Cs]"),
    QLatin1StringView("[D.MY]"), QLatin1StringView("[D.MM]"), QLatin1StringView("[D.MD]"),
    QLatin1StringView("[D.Mh]"), QLatin1StringView("[D.Mm]"), QLatin1StringView("[D.Ms]"),
    QLatin1StringView("[D.AY]"), QLatin1StringView("[D.AM]"), QLatin1StringView("[D.AD]"),
    QLatin1StringView("[D.Ah]"), QLatin1StringView("[D.Am]"), QLatin1StringView("[D.As]"),
    QLatin1StringView("[S.A]"),  QLatin1StringView("[S.B]"),  QLatin1StringView("[S.K]"),
    QLatin1StringView("[S.M]"),  QLatin1StringView("[S.G]"),  QLatin1StringView("[M.IN]"),
    QLatin1StringView("[M.IA]"), QLatin1StringView("[M.IL]"), QLatin1StringView("[M.IY]"),
    QLatin1StringView("[M.IG]"), QLatin1StringView("[M.IR]"), QLatin1StringView("[O.AN]"),
    QLatin1StringView("[O.AE]"), QLatin1StringView("[O.AC]"), QLatin1StringView("[O.AA]"),
    QLatin1StringView("[O.AS]"), QLatin1StringView("[O.AH]"), QLatin1StringView("[O.AR]"),
    QLatin1StringView("[O.NO]"), QLatin1StringView("[O.NF]"), QLatin1StringView("[O.T]"),
};
static_assert(kTokenCount <= 64);

int indexIn(const char* letters, char16_t c) {
    for (int i = 0; letters[i]; ++i) {
        if (letters[i] == c)
            return i;
    }
    return -1;
}

// The token that the text holds at a "[" of length 3, 5 or 6, or -1.
int tokenAt(const QChar* p, qsizetype length) {
    const char16_t a = p[1].unicode();
    if (length == 3) {
        const int i = indexIn("CNE", a);
        return i < 0 ? -1 : TokC + i;
    }
    if (p[2] != QLatin1Char('.'))
        return -1;
    const char16_t b = p[3].unicode();
    if (length == 5) {
        if (a == u'S') {
            const int i = indexIn("ABKMG", b);
            return i < 0 ? -1 : TokSA + i;
        }
        return a == u'O' && b == u'T' ? TokOT : -1;
    }
    const char16_t c = p[4].unicode();
    int i = -1;
    switch (a) {
    case u'D': {
        const int source = indexIn("CMA", b), field = indexIn("YMDhms", c);
        return source < 0 || field < 0 ? -1 : TokDate + source * 6 + field;
    }
    case u'M':
        i = b == u'I' ? indexIn("NALYGR", c) : -1;
        return i < 0 ? -1 : TokMIN + i;
    case u'O':
        if (b == u'A') {
            i = indexIn("NECASHR", c);
            return i < 0 ? -1 : TokOAN + i;
        }
        i = b == u'N' ? indexIn("OF", c) : -1;
        return i < 0 ? -1 : TokONO + i;
    }
    return -1;
}

// The set of tokens that occur in the text, one bit per token.
quint64 tokensIn(QStringView text) {
    quint64 found = 0;
    const QChar* d = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 2 < n; ++i) {
        if (d[i] != QLatin1Char('['))
            continue;
        for (qsizetype length : {3, 5, 6}) {
            if (i + length <= n && d[i + length - 1] == QLatin1Char(']')) {
                const int t = tokenAt(d + i, length);
                if (t >= 0)
                    found |= quint64(1) << t;
            }
        }
    }
    return found;
}

// The parts of the file's facts that the tokens still in the text will need, so that one
// read serves them all.
int factPartsFor(quint64 present) {
    const auto any = [present](int first, int last) {
        for (int t = first; t <= last; ++t) {
            if (present & (quint64(1) << t))
                return true;
        }
        return false;
    };
    int parts = platform::FactSize;
    if (any(TokDate, TokDate + 5))
        parts |= platform::FactCreated;
    if (any(TokDate + 6, TokDate + 11))
        parts |= platform::FactModified;
    if (any(TokDate + 12, TokDate + 17))
        parts |= platform::FactAccessed;
    if (any(TokOT, TokOT))
        parts |= platform::FactType;
    if (any(TokONO, TokONF))
        parts |= platform::FactNames;
    return parts;
}

// Year, month, day, hour, minute and second of a time, split once for all its tokens.
using DateParts = std::array<int, 6>;

std::optional<DateParts> datePartsOf(const QDateTime& time) {
    if (!time.isValid())
        return std::nullopt;
    const QDate d = time.date();
    const QTime t = time.time();
    return DateParts{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

qsizetype indexOfToken(const QString& text, QLatin1StringView token, qsizetype from) {
    const QChar* d = text.constData();
    const qsizetype last = text.size() - token.size();
    for (qsizetype i = from; i <= last; ++i) {
        if (d[i] != QLatin1Char('['))
            continue;
        qsizetype k = 1;
        while (k < token.size() && d[i + k] == QLatin1Char(token[k]))
            ++k;
        if (k == token.size())
            return i;
    }
    return -1;
}

// Replaces every occurrence, left to right, as QString::replace does, without the matcher
// that it builds on each call. Returns the tokens that now overlap an inserted value: the
// only new ones a replacement can make, since tokens hold no brackets and so never overlap.
quint64 replaceToken(QString& text, QLatin1StringView token, const QString& value) {
    qsizetype at = indexOfToken(text, token, 0);
    if (at < 0)
        return 0;
    QString result;
    result.reserve(text.size() + value.size());
    QVarLengthArray<qsizetype, 8> inserted;
    qsizetype done = 0;
    while (at >= 0) {
        result.append(QStringView(text).mid(done, at - done));
        inserted.append(result.size());
        result.append(value);
        done = at + token.size();
        at = indexOfToken(text, token, done);
    }
    result.append(QStringView(text).mid(done));
    text = std::move(result);

    constexpr qsizetype kLongestToken = 6;
    quint64 found = 0;
    for (const qsizetype start : inserted) {
        const qsizetype from = std::max<qsizetype>(0, start - (kLongestToken - 1));
        const qsizetype to = std::min(text.size(), start + value.size() + kLongestToken - 1);
        found |= tokensIn(QStringView(text).mid(from, to - from));
    }
    return found;
}

} // namespace

NameExpander::NameExpander(const RuleSet& rules, const platform::FileSystem& fileSystem,
                           const core::MediaTags* tags)
    : m_rules(rules), m_fileSystem(fileSystem), m_tags(tags) {
    m_template = rules.nameRule;
    if (!rules.extensionRule.isEmpty())
        m_template += QLatin1Char('.') + rules.extensionRule;
    m_templateTokens = tokensIn(m_template);
}

QString NameExpander::expand(const QString& folder, const QString& name, int position) const {
    FileTypeNames types;
    return expandIn(*m_fileSystem.folderReader(folder), types, folder, name, position);
}

namespace {
constexpr qsizetype kLongestWorkingText = 1 << 16;
} // namespace

QString NameExpander::expandIn(platform::FolderReader& folderReader, FileTypeNames& types,
                               const QString& folder, const QString& name, int position) const {
    QString text = m_template;
    RowFacts row(m_fileSystem, folderReader, types, m_tags, folder, name);
    std::optional<QString> extensionText;
    const auto extension = [&]() -> const QString& {
        if (!extensionText)
            extensionText = extensionOf(name);
        return *extensionText;
    };

    // The template's tokens are found once; after each replacement the text around the
    // inserted values is looked at again, since a value may bring tokens of its own or
    // complete one with its neighbours, and those are replaced by every token that comes
    // later in the order.
    quint64 present = m_templateTokens;
    const auto facts = [&]() { return row.facts(factPartsFor(present)); };
    std::optional<std::optional<DateParts>> dateParts[3];
    for (int token = 0; token < kTokenCount && present; ++token) {
        if (!(present & (quint64(1) << token)))
            continue;
        std::optional<QString> value;
        if (token == TokC) {
            value = counterText(m_rules.counterStart + qint64(position - 1) * m_rules.counterIncrement,
                                m_rules.counterDigits);
        } else if (token == TokN) {
            value = baseNameOf(name);
        } else if (token == TokE) {
            value = extension();
        } else if (token < TokSA) {
            const int source = (token - TokDate) / 6, field = (token - TokDate) % 6;
            if (!dateParts[source]) {
                const platform::FileFacts* f = facts();
                dateParts[source] = !f ? std::nullopt
                                       : datePartsOf(source == 0   ? f->created
                                                     : source == 1 ? f->modified
                                                                   : f->accessed);
            }
            if (*dateParts[source])
                value = QString::number((**dateParts[source])[size_t(field)]);
        } else if (token < TokMIN) {
            if (const platform::FileFacts* f = facts()) {
                const qint64 size = f->size;
                switch (token) {
                case TokSA:
                    value = autoSizeText(size);
                    break;
                case TokSB:
                    value = QString::number(size);
                    break;
                case TokSK:
                    value = QString::number(size / 1024);
                    break;
                case TokSM:
                    value = QString::number(size / 1048576);
                    break;
                default:
                    value = QString::number(size / 1073741824);
                    break;
                }
            }
        } else if (token < TokOAN) {
            const core::Id3v1Tag* tag = row.tag(extension() == QLatin1String("mp3"));
            if (!tag)
                value = QString();
            else if (token == TokMIG)
                value = core::genreName(tag->genre).trimmed();
            else
                value = tagText(token == TokMIN   ? tag->title
                                : token == TokMIA ? tag->artist
                                : token == TokMIL ? tag->album
                                : token == TokMIY ? tag->year
                                                  : tag->comment);
        } else if (token < TokONO) {
            if (const std::optional<int> a = row.attributes()) {
                static constexpr int bits[] = {0, 16384, 2048, 32, 4, 2, 1};
                if (token == TokOAN)
                    value = QString::number(uint(*a));
                else
                    value = (*a & bits[token - TokOAN]) ? QStringLiteral("是") : QStringLiteral("否");
            }
        } else if (const platform::FileFacts* f = facts()) {
            value = token == TokONO   ? f->shortName
                    : token == TokONF ? lastComponent(f->parentFolder)
                                      : row.typeDescription();
        }
        if (!value)
            continue; // a fact that cannot be read leaves its token as written
        present = (present & ~(quint64(1) << token)) | replaceToken(text, kTokens[token], *value);
        // Values may bring tokens of their own, so a name made to hold tokens could multiply
        // the text at every step. No name comes near this; past it the row is only too long.
        if (text.size() > kLongestWorkingText)
            break;
    }

    if (!m_rules.findText.isEmpty())
        text.replace(m_rules.findText, m_rules.replaceText);

    switch (m_rules.caseMode) {
    case CaseMode::Unchanged:
        break;
    case CaseMode::Upper:
        text = text.toUpper();
        break;
    case CaseMode::Lower:
        text = text.toLower();
        break;
    case CaseMode::FirstUpper:
        text = firstCharacterUpper(text);
        break;
    }

    text.replace(QLatin1StringView("\\["), QLatin1StringView("["));
    text.replace(QLatin1StringView("\\]"), QLatin1StringView("]"));
    return text;
}

QStringList NameExpander::expandAll(const QString& folder, const QStringList& names) const {
    // Each part is written into its own rows of the one result: joining parts afterwards would
    // touch every name once more, the other thread's while they are still in its cache.
    QStringList result(names.size());
    QString* rows = result.data();
    const auto expandRows = [&](qsizetype from, qsizetype to) {
        const std::unique_ptr<platform::FolderReader> folderReader = m_fileSystem.folderReader(folder);
        FileTypeNames types;
        for (qsizetype i = from; i < to; ++i)
            rows[i] = expandIn(*folderReader, types, folder, names.at(i), int(i + 1));
    };
    // Reading the files' facts is most of a large batch's time: its second half is made on a
    // second thread, with a reader of its own. Where no thread can be had it is made after.
    constexpr qsizetype kRowsWorthAThread = 2000;
    if (names.size() < kRowsWorthAThread) {
        expandRows(0, names.size());
        return result;
    }
    // Two halves of one call at once, not a job of its own.
    const qsizetype half = names.size() / 2;
    std::future<void> second =
        std::async(std::launch::async | std::launch::deferred, expandRows, half, names.size());
    expandRows(0, half);
    second.get();
    return result;
}

} // namespace pw::rename
