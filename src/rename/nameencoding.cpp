#include "nameencoding.h"

#include "common/filenames.h"
#include "core/jobs/cancelflag.h"
#include "core/platform/entryfacts.h"
#include "core/platform/filesystem.h"
#include "core/platform/folderlisting.h"
#include "history/undohistory.h"
#include "renamebatch.h"

#include <QStringDecoder>

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <utility>

namespace pw::rename {

namespace {

// Characters a decoder yields for bytes it maps to no real character: the private use area
// (U+E000..U+F8FF and planes 15 and 16) and the C1 controls.
// The replacement character stands for bytes the decoder could not read at all.
bool holdsStandIns(QStringView text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            continue;
        if ((u >= 0xE000 && u <= 0xF8FF) || (u >= 0xDB80 && u <= 0xDBFF) || u <= 0x9F ||
            u == QChar::ReplacementCharacter)
            return true;
    }
    return false;
}

QString decodeBytes(const char* codec, QByteArrayView bytes) {
    // One decoder per encoding and thread, as opening one costs more than decoding a name. A
    // decoder that met an error goes on reporting it after a reset, so that one is replaced.
    struct Decoder {
        const char* codec;
        QStringDecoder decoder;
    };
    thread_local std::vector<Decoder> decoders;
    auto it = std::find_if(decoders.begin(), decoders.end(), [codec](const Decoder& d) {
        return d.codec == codec || std::strcmp(d.codec, codec) == 0;
    });
    if (it == decoders.end()) {
        decoders.push_back({codec, QStringDecoder(codec, QStringDecoder::Flag::Stateless)});
        it = decoders.end() - 1;
    }
    QStringDecoder& decoder = it->decoder;
    if (!decoder.isValid())
        return {};
    decoder.resetState();
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) {
        decoder = QStringDecoder(codec, QStringDecoder::Flag::Stateless);
        return {};
    }
    if (holdsStandIns(decoded))
        return {};
    return decoded;
}

// The bytes of a name, made on the stack: a preview turns every name into its bytes once.
// The escapes of bytes that are not UTF-8 (see common/filenames.h) give their bytes back, the
// rest is UTF-8; a name holding a stray surrogate of another kind goes the long way.
using NameBytes = QVarLengthArray<char, 256>;
void bytesOf(QStringView name, NameBytes& out) {
    out.clear();
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = name[i].unicode();
        if (c < 0x80) {
            out.append(char(c));
        } else if (c < 0x800) {
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out.append(char(c - 0xDC00));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(name[i + 1].unicode())) {
            const char32_t code = QChar::surrogateToUcs4(c, name[i + 1].unicode());
            ++i;
            out.append(char(0xF0 | (code >> 18)));
            out.append(char(0x80 | ((code >> 12) & 0x3F)));
            out.append(char(0x80 | ((code >> 6) & 0x3F)));
            out.append(char(0x80 | (code & 0x3F)));
        } else if (QChar::isSurrogate(c)) {
            const QByteArray bytes = common::bytesFromName(name);
            out.clear();
            out.append(bytes.constData(), bytes.size());
            return;
        } else {
            out.append(char(0xE0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        }
    }
}

struct Tally {
    int rare = 0;
    int lessCommon = 0;
};

// Two-byte characters by where their bytes fall in each character set: the first level of
// Chinese characters and the usual punctuation are what names are made of.
Tally tallyGbk(const unsigned char* p, qsizetype n) {
    Tally t;
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 < n && p[i + 1] >= 0x30 && p[i + 1] <= 0x39) { // four-byte GB18030
            ++t.rare;
            i += 4;
            continue;
        }
        const unsigned char trail = i + 1 < n ? p[i + 1] : 0;
        if (trail >= 0xA1 && ((lead >= 0xA1 && lead <= 0xA3) || (lead >= 0xB0 && lead <= 0xD7)))
            ;
        else if (trail >= 0xA1 && lead >= 0xD8 && lead <= 0xF7)
            ++t.lessCommon;
        else
            ++t.rare; // kana, Greek, Cyrillic, pinyin, box drawing, or outside GB2312
        i += 2;
    }
    return t;
}

Tally tallyBig5(const unsigned char* p, qsizetype n) {
    Tally t;
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const unsigned char trail = i + 1 < n ? p[i + 1] : 0;
        const unsigned code = unsigned(lead) << 8 | trail;
        if ((code >= 0xA140 && code <= 0xA3BF) || (code >= 0xA440 && code <= 0xC67E))
            ;
        else if (code >= 0xC940 && code <= 0xF9D5)
            ++t.lessCommon;
        else
            ++t.rare;
        i += 2;
    }
    return t;
}

Tally tallyShiftJis(const unsigned char* p, qsizetype n) {
    Tally t;
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xA1 && lead <= 0xDF) { // half-width katakana
            ++t.lessCommon;
            ++i;
            continue;
        }
        const unsigned char trail = i + 1 < n ? p[i + 1] : 0;
        const unsigned code = unsigned(lead) << 8 | trail;
        if ((code >= 0x8140 && code <= 0x81FC) || (code >= 0x824F && code <= 0x82F1) ||
            (code >= 0x8340 && code <= 0x8396) || (code >= 0x889F && code <= 0x9872))
            ;
        else if (code >= 0x989F && code <= 0xEAA4)
            ++t.lessCommon;
        else
            ++t.rare;
        i += 2;
    }
    return t;
}

// Latin-1 reads every byte, so only the shape tells: names hold accented letters one at a
// time between plain ones, not signs and not runs of them.
Tally tallyLatin1(const unsigned char* p, qsizetype n) {
    Tally t;
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && p[end] >= 0x80)
            ++end;
        const qsizetype run = end - i;
        for (; i < end; ++i) {
            const bool letter = p[i] >= 0xC0 && p[i] != 0xD7 && p[i] != 0xF7;
            if (!letter || run > 2)
                ++t.rare;
            else if (run == 2)
                ++t.lessCommon;
        }
    }
    return t;
}

// Whether valid UTF-8 text looks like what other bytes happen to make in UTF-8: C1 controls,
// Latin-1 signs, combining marks, or the Greek to N'Ko blocks that two-byte sequences of
// Chinese bytes fall into. Accented Latin letters and Chinese characters look real.
bool readsOddlyAsUtf8(QStringView text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x80 && u <= 0xBF) || u == 0xD7 || u == 0xF7 || (u >= 0x250 && u <= 0x7FF))
            return true;
    }
    return false;
}

enum class NameKind {
    Ascii,
    Text, // valid UTF-8 beyond ASCII
    Raw,  // holds bytes that are not UTF-8
};

// In one pass what holdsRawBytes and an ASCII test would tell apart.
NameKind kindOf(QStringView name) {
    NameKind kind = NameKind::Ascii;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = name[i].unicode();
        if (c < 0x80)
            continue;
        kind = NameKind::Text;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(name[i + 1].unicode()))
            ++i;
        else if (c >= 0xDC80 && c <= 0xDCFF)
            return NameKind::Raw;
    }
    return kind;
}

QString readingLine(NameEncoding encoding, const QString& text) {
    return encodingShortName(encoding) + QStringLiteral(": ") + text;
}

// The readings of the bytes in the other offered encodings, the cleanest first; `clean` is
// set when one of them has neither rare nor less common characters.
QStringList otherReadings(QByteArrayView bytes, NameEncoding chosen, bool* clean) {
    std::vector<std::pair<NameReading, NameEncoding>> found;
    for (NameEncoding encoding : kNameEncodings) {
        if (encoding == chosen)
            continue;
        NameReading reading = readName(bytes, encoding);
        if (!reading.text.isEmpty())
            found.emplace_back(std::move(reading), encoding);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.rare, a.first.lessCommon) < std::pair(b.first.rare, b.first.lessCommon);
    });
    QStringList lines;
    *clean = false;
    for (const auto& [reading, encoding] : found) {
        lines.append(readingLine(encoding, reading.text));
        *clean = *clean || reading.isClean();
    }
    return lines;
}

// The shown form of a path as common::shownText gives it, made for a log line per rename:
// the folder's form is kept for the next line, and the name is read with the decoder kept
// for the thread.
QString shownPathOf(const QString& folder, const QString& name) {
    thread_local QString lastFolder, lastShownFolder;
    if (lastFolder.isNull() || folder != lastFolder) {
        lastFolder = folder;
        lastShownFolder = common::shownText(folder);
    }
    QString shownName;
    if (common::holdsRawBytes(name)) {
        NameBytes bytes;
        bytesOf(name, bytes);
        shownName =
            decodeBytes(codecName(NameEncoding::Gb18030), QByteArrayView(bytes.constData(), bytes.size()));
        if (shownName.isEmpty())
            shownName = common::shownText(name);
    } else {
        shownName = name;
    }
    return platform::joinPath(lastShownFolder, shownName);
}

bool isLink(const QString& path) {
    const std::optional<platform::EntryFacts> entry = platform::entryFacts(path, platform::FollowLinks::No);
    return entry && entry->isLink();
}

void sortByName(std::vector<platform::FolderEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
}

// Lists the folder into the set and returns its entries.
std::vector<platform::FolderEntry> readFolder(const QString& folder, EntrySet& set) {
    platform::FolderListing listing = platform::listFolder(folder, true);
    FolderNames& names = set.namesIn[folder];
    names.reserve(qsizetype(listing.entries.size()));
    if (listing.ignoresLetterCase)
        set.ignoringCase.insert(folder);
    int place = 0;
    for (const platform::FolderEntry& entry : listing.entries)
        names.insert(listing.ignoresLetterCase ? entry.name.toCaseFolded() : entry.name, place++);
    return std::move(listing.entries);
}

qsizetype utf8Length(QStringView text) {
    qsizetype length = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        length += u < 0x80 ? 1 : (u < 0x800 || QChar::isSurrogate(u)) ? 2 : 3;
    }
    return length;
}

// Everything below the folder, each folder followed by what it holds.
void walk(const QString& folder, int depth, EntrySet& set) {
    std::vector<platform::FolderEntry> entries = readFolder(folder, set);
    sortByName(entries);
    for (const platform::FolderEntry& entry : entries) {
        set.entries.push_back({folder, entry.name, entry.isFolder, depth});
        if (!entry.isFolder)
            continue;
        const QString path = platform::joinPath(folder, entry.name);
        if (!isLink(path))
            walk(path, depth + 1, set);
    }
}

} // namespace

const char* codecName(NameEncoding encoding) {
    switch (encoding) {
    case NameEncoding::Gb18030:
        return "GB18030";
    case NameEncoding::Big5:
        return "Big5";
    case NameEncoding::ShiftJis:
        return "Shift_JIS";
    case NameEncoding::Latin1:
        return "ISO-8859-1";
    }
    return "GB18030";
}

QString encodingCaption(NameEncoding encoding) {
    return encoding == NameEncoding::Gb18030 ? QStringLiteral("GBK/GB18030") : encodingShortName(encoding);
}

QString encodingShortName(NameEncoding encoding) {
    switch (encoding) {
    case NameEncoding::Gb18030:
        return QStringLiteral("GBK");
    case NameEncoding::Big5:
        return QStringLiteral("Big5");
    case NameEncoding::ShiftJis:
        return QStringLiteral("Shift_JIS");
    case NameEncoding::Latin1:
        return QStringLiteral("Latin-1");
    }
    return {};
}

NameReading readName(QByteArrayView bytes, NameEncoding encoding) {
    NameReading reading;
    reading.text = decodeBytes(codecName(encoding), bytes);
    if (reading.text.isEmpty())
        return reading;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    Tally t;
    switch (encoding) {
    case NameEncoding::Gb18030:
        t = tallyGbk(p, bytes.size());
        break;
    case NameEncoding::Big5:
        t = tallyBig5(p, bytes.size());
        break;
    case NameEncoding::ShiftJis:
        t = tallyShiftJis(p, bytes.size());
        break;
    case NameEncoding::Latin1:
        t = tallyLatin1(p, bytes.size());
        break;
    }
    reading.rare = t.rare;
    reading.lessCommon = t.lessCommon;
    return reading;
}

QString escapedBytes(const QString& name) {
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray bytes = common::bytesFromName(name);
    QString out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += QLatin1Char(ch);
        } else {
            out += QStringLiteral("\\x");
            out += QLatin1Char(digits[b >> 4]);
            out += QLatin1Char(digits[b & 15]);
        }
    }
    return out;
}

QString convertedName(const QString& name, NameEncoding encoding) {
    if (!common::holdsRawBytes(name))
        return {};
    return decodeBytes(codecName(encoding), common::bytesFromName(name));
}

void FolderNames::reserve(qsizetype count) {
    m_names.reserve(size_t(count));
    m_places.reserve(size_t(count));
    size_t capacity = 16;
    while (capacity < 2 * size_t(count))
        capacity *= 2;
    if (capacity > m_table.size())
        grow(capacity);
}

size_t FolderNames::slotOf(const QString& name, quint32 hash) const {
    const size_t wrap = m_table.size() - 1;
    size_t at = hash & wrap;
    // The hash kept in the slot spares reading the names that only share the slot.
    while (m_table[at].index >= 0 && (m_table[at].hash != hash || m_names[size_t(m_table[at].index)] != name))
        at = (at + 1) & wrap;
    return at;
}

void FolderNames::grow(size_t capacity) {
    const std::vector<Slot> old = std::exchange(m_table, std::vector<Slot>(capacity));
    const size_t wrap = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.index < 0)
            continue;
        size_t at = slot.hash & wrap;
        while (m_table[at].index >= 0)
            at = (at + 1) & wrap;
        m_table[at] = slot;
    }
}

void FolderNames::insert(const QString& name, int place) {
    if (2 * (m_names.size() + 1) > m_table.size())
        grow(std::max<size_t>(16, 2 * m_table.size()));
    const quint32 hash = quint32(qHash(name, 0));
    const size_t at = slotOf(name, hash);
    if (m_table[at].index >= 0) {
        m_places[size_t(m_table[at].index)] = place;
        return;
    }
    m_textBeyondAscii += kindOf(name) == NameKind::Text ? 1 : 0;
    m_table[at] = {int(m_names.size()), hash};
    m_names.push_back(name);
    m_places.push_back(place);
}

int FolderNames::find(const QString& name) const {
    if (m_table.empty())
        return -1;
    const int at = m_table[slotOf(name, quint32(qHash(name, 0)))].index;
    return at < 0 ? -1 : m_places[size_t(at)];
}

EntrySet gatherEntries(const QString& folder, const QStringList& names, bool subFolders) {
    EntrySet set;
    const std::vector<platform::FolderEntry> top = readFolder(folder, set);
    const FolderNames& listed = set.namesIn[folder];
    const bool ignoreCase = set.ignoringCase.contains(folder);
    std::vector<char> taken(top.size(), 0);
    set.entries.reserve(size_t(names.size()));
    for (const QString& name : names) {
        const int place = ignoreCase ? listed.find(name.toCaseFolded()) : listed.find(name);
        // The index compared the names already, unless it holds their folded forms.
        if (place < 0 || (ignoreCase && top[size_t(place)].name != name) || taken[size_t(place)])
            continue; // gone, or named twice
        taken[size_t(place)] = 1;
        const bool isFolder = top[size_t(place)].isFolder;
        set.entries.push_back({folder, name, isFolder, 0});
        if (!subFolders || !isFolder)
            continue;
        const QString path = platform::joinPath(folder, name);
        if (!isLink(path))
            walk(path, 1, set);
    }
    return set;
}

std::vector<NameConversion> planConversion(EntrySet set, NameEncoding encoding) {
    std::vector<NameConversion> rows(set.entries.size());
    // Per folder, name key -> the first row that wants that name. Distinct bytes read in GB18030
    // or Latin-1 never give the same name, so only the other encodings and folders that
    // ignore letter case need to look.
    const bool oneToOne = encoding == NameEncoding::Gb18030 || encoding == NameEncoding::Latin1;
    QHash<QString, QHash<QString, int>> firstWithNameIn;
    const QString* folder = nullptr; // the folder of the rows in hand, looked up once for them
    const FolderNames* names = nullptr;
    QHash<QString, int>* firstWithName = nullptr;
    bool ignoreCase = false;
    NameBytes bytes;
    for (size_t i = 0; i < rows.size(); ++i) {
        NameConversion& row = rows[i];
        row.entry = std::move(set.entries[i]);
        const NameKind kind = kindOf(row.entry.name);
        const bool raw = kind == NameKind::Raw;
        row.state = raw ? ConversionState::Undecodable : ConversionState::AlreadyUtf8;
        if (!raw)
            row.shownName = row.entry.name;
        // A UTF-8 name is offered only where its bytes look like what other bytes happen to
        // make in UTF-8: most are not, and need no decoding.
        if (kind == NameKind::Ascii || (!raw && !readsOddlyAsUtf8(row.entry.name)))
            continue;
        bytesOf(row.entry.name, bytes);
        const QByteArrayView view(bytes.constData(), bytes.size());
        const NameReading reading = readName(view, encoding);
        if (!raw) {
            // Valid UTF-8 by accident: offered only where the other reading is the likelier one.
            if (reading.text.isEmpty() || reading.rare > 0 || reading.text == row.entry.name)
                continue;
            if (reading.lessCommon > 0) {
                bool otherClean = false;
                otherReadings(view, encoding, &otherClean);
                if (otherClean)
                    continue;
            }
            row.doubt = ConversionDoubt::AlsoDecodes;
        } else {
            // A clean GB18030 reading is also how the name is shown: no need to decode it twice.
            row.shownName = encoding == NameEncoding::Gb18030 && !reading.text.isEmpty()
                                ? reading.text
                                : common::shownText(row.entry.name);
            bool otherClean = false;
            if (reading.text.isEmpty() || reading.rare > 0 || reading.lessCommon > 0)
                row.otherReadings = otherReadings(view, encoding, &otherClean);
            if (reading.text.isEmpty())
                continue;
            if (reading.rare > 0 || (otherClean && reading.lessCommon > 0))
                row.doubt = ConversionDoubt::OtherEncoding;
            else
                row.otherReadings.clear();
        }
        row.newName = reading.text;
        const QString& name = row.newName;
        if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QLatin1String(".") ||
            name == QLatin1String("..")) {
            row.state = ConversionState::BadName;
            continue;
        }
        if (name.size() * 3 > kMaxNameBytes && utf8Length(name) > kMaxNameBytes) {
            row.state = ConversionState::TooLong;
            continue;
        }
        // The rows of a folder mostly share its text, so the data is compared first.
        if (!folder || (folder->constData() != row.entry.folder.constData() && *folder != row.entry.folder)) {
            folder = &row.entry.folder;
            const auto listed = set.namesIn.constFind(*folder);
            names = listed == set.namesIn.cend() ? nullptr : &listed.value();
            ignoreCase = set.ignoringCase.contains(*folder);
            firstWithName = oneToOne && !ignoreCase ? nullptr : &firstWithNameIn[*folder];
        }
        const QString key = ignoreCase ? name.toCaseFolded() : name;
        // A new name is text beyond ASCII, which a folder that holds no such name cannot have.
        if (names && (ignoreCase || names->holdsTextBeyondAscii()) && names->contains(key)) {
            row.state = ConversionState::ExistingEntry;
            continue;
        }
        row.state = ConversionState::Converts;
        row.ticked = row.doubt == ConversionDoubt::None;
        if (!firstWithName)
            continue;
        const auto first = firstWithName->constFind(key);
        if (first == firstWithName->cend()) {
            firstWithName->insert(key, int(i));
            continue;
        }
        // Neither gets the name: whichever went first would leave the other a clash.
        row.state = ConversionState::SameAsOtherRow;
        row.ticked = false;
        row.otherRow = first.value();
        NameConversion& other = rows[size_t(first.value())];
        if (other.state == ConversionState::Converts) {
            other.state = ConversionState::SameAsOtherRow;
            other.ticked = false;
            other.otherRow = int(i);
        }
    }
    // An accidental UTF-8 name that cannot take its other reading stays as it is, unmarked.
    for (NameConversion& row : rows) {
        if (row.doubt == ConversionDoubt::AlsoDecodes && row.state != ConversionState::Converts) {
            row.doubt = ConversionDoubt::None;
            row.state = ConversionState::AlreadyUtf8;
            row.newName.clear();
            row.otherRow = -1;
        }
    }
    return rows;
}

QString stateText(const NameConversion& row, NameEncoding encoding) {
    switch (row.state) {
    case ConversionState::Converts:
        if (row.doubt == ConversionDoubt::OtherEncoding)
            return QStringLiteral("可能不是 %1 编码").arg(encodingShortName(encoding));
        if (row.doubt == ConversionDoubt::AlsoDecodes)
            return QStringLiteral("也可按 %1 解码为 %2").arg(encodingShortName(encoding), row.newName);
        return QStringLiteral("将转换");
    case ConversionState::AlreadyUtf8:
        return QStringLiteral("已是 UTF-8 名称,不变");
    case ConversionState::Undecodable:
        return QStringLiteral("不能按 %1 解码").arg(encodingCaption(encoding));
    case ConversionState::TooLong:
        return QStringLiteral("新名称超过 %1 字节").arg(kMaxNameBytes);
    case ConversionState::BadName:
        return QStringLiteral("新名称含有文件名不能使用的字符");
    case ConversionState::ExistingEntry:
        return QStringLiteral("已有同名的文件");
    case ConversionState::SameAsOtherRow:
        return QStringLiteral("与第 %1 行的新名称相同").arg(row.otherRow + 1);
    }
    return {};
}

QString stateToolTip(const NameConversion& row, NameEncoding encoding) {
    const QString text = stateText(row, encoding);
    if (row.otherReadings.isEmpty())
        return text;
    return text + QStringLiteral("\n按其他编码读作:\n") + row.otherReadings.join(QLatin1Char('\n'));
}

ConversionRun runConversion(platform::FileSystem& fs, const std::vector<NameConversion>& rows,
                            const RunHooks& hooks) {
    // The deepest first: a folder is renamed after everything in it, so every path of the
    // list still leads to its entry when its turn comes. Bucketed by depth, in row order.
    int deepest = -1;
    for (const NameConversion& row : rows)
        if (row.state == ConversionState::Converts && row.ticked)
            deepest = std::max(deepest, row.entry.depth);
    std::vector<std::vector<int>> byDepth(size_t(deepest + 1));
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].state == ConversionState::Converts && rows[i].ticked)
            byDepth[size_t(rows[i].entry.depth)].push_back(int(i));
    if (hooks.record && hooks.record->isActive()) {
        // Written ahead in one go, not a line and a flush per rename.
        std::vector<history::UndoHistory::Planned> plan;
        for (auto level = byDepth.rbegin(); level != byDepth.rend(); ++level)
            for (int i : *level) {
                const EncodingEntry& entry = rows[size_t(i)].entry;
                plan.push_back(
                    {history::StepKind::Rename,
                     common::bytesFromName(platform::joinPath(entry.folder, entry.name)),
                     common::bytesFromName(platform::joinPath(entry.folder, rows[size_t(i)].newName)),
                     false,
                     {}});
            }
        hooks.record->plan(plan);
    }
    ConversionRun run;
    for (auto level = byDepth.rbegin(); level != byDepth.rend(); ++level) {
        for (int i : *level) {
            if (core::cancelRequested(hooks.cancel)) {
                run.cancelled = true;
                return run;
            }
            const NameConversion& row = rows[size_t(i)];
            if (hooks.onRow)
                hooks.onRow(i);
            const platform::OpResult r = history::recordedRename(
                fs, hooks.record, platform::joinPath(row.entry.folder, row.entry.name),
                platform::joinPath(row.entry.folder, row.newName));
            if (r) {
                run.done.push_back({row.entry.folder, row.entry.name, row.newName});
                run.renamedRows.insert(i, row.newName);
                if (hooks.onDone)
                    hooks.onDone(i, run.done.back());
            } else {
                run.failures.insert(i, r.error);
                if (hooks.onFailed)
                    hooks.onFailed(i, r.error);
            }
        }
    }
    return run;
}

QString pathAfter(QString path, const std::vector<RenameStep>& steps) {
    for (const RenameStep& step : steps) {
        const QString from = platform::joinPath(step.folder, step.before);
        if (path == from)
            path = platform::joinPath(step.folder, step.after);
        else if (path.startsWith(from) && path.size() > from.size() &&
                 path.at(from.size()) == QLatin1Char('/'))
            path = platform::joinPath(step.folder, step.after) + path.mid(from.size());
    }
    return path;
}

PathFollower::PathFollower(const std::vector<RenameStep>& steps) {
    m_after.reserve(qsizetype(steps.size()));
    for (const RenameStep& step : steps)
        add(step);
}

void PathFollower::add(const RenameStep& step) {
    m_after.insert(platform::joinPath(step.folder, step.before), step.after);
}

QString PathFollower::follow(const QString& path) const {
    if (m_after.isEmpty())
        return path;
    // Each leading part of the path, as it was, may have been renamed.
    QString out;
    out.reserve(path.size());
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype slash = path.indexOf(QLatin1Char('/'), start);
        if (slash < 0)
            slash = path.size();
        const auto renamed = slash > 0 ? m_after.constFind(path.left(slash)) : m_after.cend();
        if (renamed != m_after.cend())
            out += renamed.value();
        else
            out += QStringView(path).sliced(start, slash - start);
        if (slash < path.size())
            out += QLatin1Char('/');
        start = slash + 1;
    }
    return out;
}

std::vector<UndoFailure> undoConversion(platform::FileSystem& fs, std::vector<RenameStep>& record,
                                        const UndoHooks& hooks) {
    std::vector<UndoFailure> failures; // newest first
    std::vector<RenameStep> kept;      // newest first: failed or not reached
    // Folders that keep their new names: what lies inside them is reached under those names.
    PathFollower stuck;
    for (auto it = record.rbegin(); it != record.rend(); ++it) {
        if (core::cancelRequested(hooks.cancel)) {
            kept.push_back(*it);
            continue;
        }
        const QString folder = stuck.follow(it->folder);
        const platform::OpResult r =
            fs.renameNoReplace(platform::joinPath(folder, it->after), platform::joinPath(folder, it->before));
        if (r) {
            if (hooks.onDone)
                hooks.onDone(*it);
            continue;
        }
        failures.push_back({*it, r.error});
        kept.push_back(*it);
        stuck.add(*it);
        if (hooks.onFailed)
            hooks.onFailed(failures.back());
    }
    std::reverse(failures.begin(), failures.end());
    record.assign(kept.rbegin(), kept.rend());
    return failures;
}

QString doneLogLine(const RenameStep& step) {
    return QStringLiteral("成功 转换文件名编码 ") + shownPathOf(step.folder, step.before) +
           QStringLiteral(" (") + escapedBytes(step.before) + QStringLiteral(") -> ") + step.after;
}

QString failedLogLine(const EncodingEntry& entry, const QString& error) {
    return QStringLiteral("失败 转换文件名编码 ") + shownPathOf(entry.folder, entry.name) +
           QStringLiteral(" (") + escapedBytes(entry.name) + QStringLiteral(") ") + error;
}

QString undoneLogLine(const RenameStep& step) {
    return QStringLiteral("成功 撤销转换文件名编码 ") + shownPathOf(step.folder, step.after) +
           QStringLiteral(" -> ") + common::shownText(step.before) + QStringLiteral(" (") +
           escapedBytes(step.before) + QLatin1Char(')');
}

QString undoFailedLogLine(const UndoFailure& failure) {
    return QStringLiteral("失败 撤销转换文件名编码 ") + shownPathOf(failure.step.folder, failure.step.after) +
           QStringLiteral(" -> ") + common::shownText(failure.step.before) + QStringLiteral(" (") +
           escapedBytes(failure.step.before) + QStringLiteral(") ") + failure.error;
}

} // namespace pw::rename
