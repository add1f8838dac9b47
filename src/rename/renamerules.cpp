#include "renamerules.h"

#include "core/mediatag.h"
#include "core/platform/filesystem.h"

#include <QDateTime>

#include <cmath>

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

namespace {

// What one row's file tells the tokens; each kind is read on first need only.
class RowFacts {
public:
    RowFacts(const platform::FileSystem& fileSystem, const core::MediaTags* tags, QString path)
        : m_fileSystem(fileSystem), m_tags(tags), m_path(std::move(path)) {}

    // Asks the file system for the parts named and for those asked before; a file that
    // could not be read is not asked again.
    const platform::FileFacts* facts(int parts) {
        if (!m_factsRead || (!m_failed && (m_parts & parts) != parts)) {
            m_factsRead = true;
            m_parts |= parts;
            m_facts = m_fileSystem.fileFactsOf(m_path, m_parts);
            m_failed = !m_facts;
        }
        return m_facts ? &*m_facts : nullptr;
    }
    std::optional<int> attributes() {
        if (!m_attributesRead) {
            m_attributesRead = true;
            m_attributes = m_fileSystem.attributes(m_path);
        }
        return m_attributes;
    }
    // Nothing for a file that is no MP3 or whose tag cannot be read: the tokens become empty.
    const core::Id3v1Tag* tag(bool isMp3) {
        if (!m_tagRead) {
            m_tagRead = true;
            if (isMp3 && m_tags)
                m_tag = m_tags->read(m_path);
        }
        return m_tag ? &*m_tag : nullptr;
    }

private:
    const platform::FileSystem& m_fileSystem;
    const core::MediaTags* m_tags;
    QString m_path;
    bool m_factsRead = false;
    bool m_failed = false;
    int m_parts = 0;
    bool m_attributesRead = false;
    bool m_tagRead = false;
    std::optional<platform::FileFacts> m_facts;
    std::optional<int> m_attributes;
    std::optional<core::Id3v1Tag> m_tag;
};

// Replaces every occurrence of the token; the value is computed only when the token is
// there, and a value that cannot be had leaves the token as written.
template <typename Value> void replaceToken(QString& text, QLatin1StringView token, Value&& value) {
    if (!text.contains(token))
        return;
    const std::optional<QString> v = value();
    if (v)
        text.replace(token, *v);
}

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

// The parts of the file's facts that the tokens left in the text will need, so that one
// read serves them all.
int factPartsFor(const QString& text) {
    int parts = platform::FactSize;
    if (text.contains(QLatin1StringView("[D.")))
        parts |= platform::FactTimes;
    if (text.contains(QLatin1StringView("[O.T]")))
        parts |= platform::FactType;
    if (text.contains(QLatin1StringView("[O.NO]")) || text.contains(QLatin1StringView("[O.NF]")))
        parts |= platform::FactNames;
    return parts;
}

constexpr const char* kDateTokens[3][6] = {
    {"[D.CY]", "[D.CM]", "[D.CD]", "[D.Ch]", "[D.Cm]", "[D.Cs]"},
    {"[D.MY]", "[D.MM]", "[D.MD]", "[D.Mh]", "[D.Mm]", "[D.Ms]"},
    {"[D.AY]", "[D.AM]", "[D.AD]", "[D.Ah]", "[D.Am]", "[D.As]"},
};

std::optional<QString> dateField(const QDateTime& time, int field) {
    if (!time.isValid())
        return std::nullopt;
    const QDate d = time.date();
    const QTime t = time.time();
    const int values[6] = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
    return QString::number(values[field]);
}

} // namespace

NameExpander::NameExpander(const RuleSet& rules, const platform::FileSystem& fileSystem,
                           const core::MediaTags* tags)
    : m_rules(rules), m_fileSystem(fileSystem), m_tags(tags) {
    m_template = rules.nameRule;
    if (!rules.extensionRule.isEmpty())
        m_template += QLatin1Char('.') + rules.extensionRule;
}

QString NameExpander::expand(const QString& folder, const QString& name, int position) const {
    QString text = m_template;
    RowFacts row(m_fileSystem, m_tags,
                 folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name);
    const QString extension = extensionOf(name);

    using Text = std::optional<QString>;
    replaceToken(text, QLatin1StringView("[C]"), [&]() -> Text {
        return counterText(m_rules.counterStart + qint64(position - 1) * m_rules.counterIncrement,
                           m_rules.counterDigits);
    });
    replaceToken(text, QLatin1StringView("[N]"), [&]() -> Text { return baseNameOf(name); });
    replaceToken(text, QLatin1StringView("[E]"), [&]() -> Text { return extension; });

    // The families below all start with "[X."; a text without one skips them in one look.
    if (text.contains(QLatin1StringView("[D."))) {
        const int parts = factPartsFor(text);
        for (int source = 0; source < 3; ++source) {
            for (int field = 0; field < 6; ++field) {
                replaceToken(text, QLatin1StringView(kDateTokens[source][field]), [&]() -> Text {
                    const platform::FileFacts* f = row.facts(parts);
                    if (!f)
                        return std::nullopt;
                    const QDateTime& time = source == 0   ? f->created
                                            : source == 1 ? f->modified
                                                          : f->accessed;
                    return dateField(time, field);
                });
            }
        }
    }
    if (text.contains(QLatin1StringView("[S."))) {
        const int parts = factPartsFor(text);
        const auto size = [&](auto&& format) {
            return [&row, parts, format]() -> Text {
                const platform::FileFacts* f = row.facts(parts);
                return f ? Text(format(f->size)) : std::nullopt;
            };
        };
        replaceToken(text, QLatin1StringView("[S.A]"), size([](qint64 s) { return autoSizeText(s); }));
        replaceToken(text, QLatin1StringView("[S.B]"), size([](qint64 s) { return QString::number(s); }));
        replaceToken(text, QLatin1StringView("[S.K]"),
                     size([](qint64 s) { return QString::number(s / 1024); }));
        replaceToken(text, QLatin1StringView("[S.M]"),
                     size([](qint64 s) { return QString::number(s / 1048576); }));
        replaceToken(text, QLatin1StringView("[S.G]"),
                     size([](qint64 s) { return QString::number(s / 1073741824); }));
    }
    if (text.contains(QLatin1StringView("[M.I"))) {
        const bool isMp3 = extension == QLatin1String("mp3");
        const auto field = [&](QString core::Id3v1Tag::*member) {
            return [&row, isMp3, member]() -> Text {
                const core::Id3v1Tag* tag = row.tag(isMp3);
                return tag ? tagText(tag->*member) : QString();
            };
        };
        replaceToken(text, QLatin1StringView("[M.IN]"), field(&core::Id3v1Tag::title));
        replaceToken(text, QLatin1StringView("[M.IA]"), field(&core::Id3v1Tag::artist));
        replaceToken(text, QLatin1StringView("[M.IL]"), field(&core::Id3v1Tag::album));
        replaceToken(text, QLatin1StringView("[M.IY]"), field(&core::Id3v1Tag::year));
        replaceToken(text, QLatin1StringView("[M.IG]"), [&]() -> Text {
            const core::Id3v1Tag* tag = row.tag(isMp3);
            return tag ? core::genreName(tag->genre).trimmed() : QString();
        });
        replaceToken(text, QLatin1StringView("[M.IR]"), field(&core::Id3v1Tag::comment));
    }
    if (text.contains(QLatin1StringView("[O.A"))) {
        replaceToken(text, QLatin1StringView("[O.AN]"), [&]() -> Text {
            const std::optional<int> a = row.attributes();
            return a ? Text(QString::number(uint(*a))) : std::nullopt;
        });
        const auto flag = [&](int bit) {
            return [&row, bit]() -> Text {
                const std::optional<int> a = row.attributes();
                if (!a)
                    return std::nullopt;
                return (*a & bit) ? QStringLiteral("是") : QStringLiteral("否");
            };
        };
        replaceToken(text, QLatin1StringView("[O.AE]"), flag(16384));
        replaceToken(text, QLatin1StringView("[O.AC]"), flag(2048));
        replaceToken(text, QLatin1StringView("[O.AA]"), flag(32));
        replaceToken(text, QLatin1StringView("[O.AS]"), flag(4));
        replaceToken(text, QLatin1StringView("[O.AH]"), flag(2));
        replaceToken(text, QLatin1StringView("[O.AR]"), flag(1));
    }
    if (text.contains(QLatin1StringView("[O."))) {
        const int parts = factPartsFor(text);
        replaceToken(text, QLatin1StringView("[O.NO]"), [&]() -> Text {
            const platform::FileFacts* f = row.facts(parts);
            return f ? Text(f->shortName) : std::nullopt;
        });
        replaceToken(text, QLatin1StringView("[O.NF]"), [&]() -> Text {
            const platform::FileFacts* f = row.facts(parts);
            return f ? Text(lastComponent(f->parentFolder)) : std::nullopt;
        });
        replaceToken(text, QLatin1StringView("[O.T]"), [&]() -> Text {
            const platform::FileFacts* f = row.facts(parts);
            return f ? Text(f->typeDescription) : std::nullopt;
        });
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
    QStringList result;
    result.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        result.append(expand(folder, names.at(i), int(i + 1)));
    return result;
}

} // namespace pw::rename
