/*
 * Decides how the viewer previews a file and prepares what it shows: the preview kinds an
 * extension allows, a picture's rectangle on the screen, and a bounded, decoded excerpt of a text
 * or RTF file. readTextExcerpt reads at most limit+1 bytes, cuts the excess at a safe point, then
 * decodes through the document encoding rules or, for RTF, through rtfToText. RtfReader walks the
 * RTF once, saving a state per group on a stack and collecting code-page bytes until a character
 * from a control word or the end decodes them.
 */
#include "previewrules.h"

#include "common/documentencoding.h"
#include "core/platform/pathroutines.h"
#include "core/platform/storedfile.h"

#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <vector>

namespace pw::viewer {

// The flags are independent, so more than one may be set; fileTypes is indexed text, picture,
// media, web.
PreviewPlan previewPlan(const QString& extension, const std::array<QString, 4>& fileTypes) {
    PreviewPlan plan;
    plan.flash = extension == QLatin1String("swf");
    plan.web = platform::extensionInList(extension, fileTypes[3]);
    plan.media = platform::extensionInList(extension, fileTypes[2]);
    plan.picture = platform::extensionInList(extension, fileTypes[1]);
    plan.text = platform::extensionInList(extension, fileTypes[0]) || extension == QLatin1String("rtf");
    return plan;
}

QRect fitPictureOnScreen(QSize picture, QSize screen) {
    // qint64 keeps width times screen size from overflowing int; negative sizes count as zero.
    qint64 width = qMax(0, picture.width());
    qint64 height = qMax(0, picture.height());
    // Example: 4000x3000 on 1920x1080 becomes 1920x1440 after the width step and 1440x1080 after
    // the height step, placed at (240, 0).
    if (width > screen.width() && width > 0) {
        height = height * screen.width() / width;
        width = screen.width();
    }
    if (height > screen.height() && height > 0) {
        width = width * screen.height() / height;
        height = screen.height();
    }
    const int w = int(width);
    const int h = int(height);
    // A picture smaller than the screen keeps its size and is only centred.
    return {screen.width() / 2 - w / 2, screen.height() / 2 - h / 2, w, h};
}

QString truncatedNotice(qint64 limit) {
    // The limit is shown in whole KB, rounded down.
    return QStringLiteral("(文件太大,只显示了前 %1 KB,其余部分没有显示.)").arg(limit / 1024);
}

TextExcerpt readTextExcerpt(const QString& path, const common::CodePage& locale, bool rtf, qint64 limit,
                            const std::optional<common::CodePage>& chosen) {
    TextExcerpt excerpt;
    // Regular files only, by the name's exact bytes: a pipe or a device named like a text
    // file would block the read for ever.
    platform::BoundedRead read = platform::readRegularFile(path, limit + 1);
    if (!read.ok)
        return excerpt;
    QByteArray bytes = std::move(read.bytes);
    excerpt.readable = true;
    if (bytes.size() > limit) {
        excerpt.truncated = true;
        bytes.truncate(limit);
        // Cut at the last line end, so that no character is split in two.
        const qsizetype lineEnd = bytes.lastIndexOf('\n');
        // A newline within the last 64 KiB ends the excerpt after it; otherwise trailing bytes
        // with the high bit set are chopped one by one.
        if (lineEnd >= limit - 64 * 1024)
            bytes.truncate(lineEnd + 1);
        else
            while (!bytes.isEmpty() && (uchar(bytes.back()) & 0x80))
                bytes.chop(1);
    }
    QString text;
    if (rtf) {
        // The document names its own code page for the bytes it escapes.
        excerpt.encoding = locale;
        text = rtfToText(bytes, locale);
    } else {
        common::DocumentText document = common::decodeDocumentAs(bytes, locale, chosen);
        text = std::move(document.text);
        excerpt.encoding = document.encoding;
    }
    // A binary file with a text extension: its zero bytes would end the text early.
    text.replace(QChar(0), QLatin1Char(' '));
    if (excerpt.truncated) {
        // The notice always starts on its own line.
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text += truncatedNotice(limit);
    }
    excerpt.text = std::move(text);
    return excerpt;
}

namespace {

// Maps an \ansicpg number to a codec name: the listed pages have their own names, any other N
// becomes "windows-N", e.g. 1252 gives "windows-1252".
QByteArray codePageOfRtf(int number) {
    switch (number) {
    case 936:
        return "GBK";
    case 950:
        return "Big5";
    case 932:
        return "Shift_JIS";
    case 949:
        return "EUC-KR";
    case 65001:
        return "UTF-8";
    default:
        return "windows-" + QByteArray::number(number);
    }
}

// Destinations whose content is not body text: tables, pictures, metadata, field instructions,
// headers and footers.
bool isSkippedDestination(QByteArrayView word) {
    static const char* const skipped[] = {
        "fonttbl",   "colortbl",     "stylesheet", "info",
        "pict",      "object",       "listtable",  "listoverridetable",
        "rsidtbl",   "generator",    "themedata",  "colorschememapping",
        "datastore", "latentstyles", "xmlnstbl",   "filetbl",
        "revtbl",    "fldinst",      "header",     "footer",
        "headerl",   "headerr",      "headerf",    "footerl",
        "footerr",   "footerf",      "bkmkstart",  "bkmkend",
        "pgdsctbl",  "mmathPr",      "private",
    };
    for (const char* name : skipped)
        if (word == QByteArrayView(name))
            return true;
    return false;
}

class RtfReader {
public:
    // The reader keeps a reference to the bytes, so they must outlive it; fallback is the code
    // page until \ansicpg names another.
    RtfReader(const QByteArray& rtf, const common::CodePage& fallback) : m_rtf(rtf), m_codePage(fallback) {}

    QString read() {
        const qsizetype n = m_rtf.size();
        for (qsizetype i = 0; i < n;) {
            const char c = m_rtf.at(i);
            if (c == '{') {
                m_stack.push_back(m_state);
                ++i;
            } else if (c == '}') {
                if (!m_stack.empty()) {
                    m_state = m_stack.back();
                    m_stack.pop_back();
                }
                ++i;
            } else if (c == '\\') {
                i = controlAt(i + 1);
            } else if (c == '\r' || c == '\n') {
                ++i;
            } else {
                // Plain bytes wait in m_pending, so a double-byte character is decoded whole.
                byte(uchar(c));
                ++i;
            }
        }
        flush();
        return m_out;
    }

private:
    struct State {
        bool skip = false;
        int unicodeSkip = 1;
    };

    qsizetype controlAt(qsizetype i) {
        const qsizetype n = m_rtf.size();
        if (i >= n)
            return i;
        const char c = m_rtf.at(i);
        if (!std::isalpha(uchar(c))) {
            switch (c) {
            case '\'': {
                bool ok = false;
                // Example: \'b0 adds byte 0xB0 to the pending bytes, so two such escapes can form
                // one double-byte character; invalid hex adds nothing but still skips two
                // characters.
                const int value = m_rtf.mid(i + 1, 2).toInt(&ok, 16);
                if (ok)
                    byte(uchar(value));
                return i + 3;
            }
            case '*':
                // The group that \* starts is skipped up to its closing brace.
                m_state.skip = true;
                return i + 1;
            case '~':
                text(QChar(0x00A0));
                return i + 1;
            case '_':
                text(QLatin1Char('-'));
                return i + 1;
            case '\r':
            case '\n':
                text(QLatin1Char('\n'));
                return i + 1;
            case '\\':
            case '{':
            case '}':
                // Escaped backslashes and braces become literal characters.
                byte(uchar(c));
                return i + 1;
            default:
                return i + 1;
            }
        }
        const qsizetype wordStart = i;
        while (i < n && std::isalpha(uchar(m_rtf.at(i))))
            ++i;
        // The letters form the control word; an optional minus and digits after it are its
        // parameter, and one following space belongs to the control.
        const QByteArrayView word(m_rtf.constData() + wordStart, i - wordStart);
        const qsizetype numberStart = i;
        if (i < n && m_rtf.at(i) == '-')
            ++i;
        while (i < n && std::isdigit(uchar(m_rtf.at(i))))
            ++i;
        bool hasNumber = false;
        const int number = m_rtf.mid(numberStart, i - numberStart).toInt(&hasNumber);
        if (i < n && m_rtf.at(i) == ' ')
            ++i;

        if (word == "par" || word == "line" || word == "sect" || word == "page")
            text(QLatin1Char('\n'));
        else if (word == "tab")
            text(QLatin1Char('\t'));
        else if (word == "emdash")
            text(QChar(0x2014));
        else if (word == "endash")
            text(QChar(0x2013));
        else if (word == "bullet")
            text(QChar(0x2022));
        else if (word == "lquote")
            text(QChar(0x2018));
        else if (word == "rquote")
            text(QChar(0x2019));
        else if (word == "ldblquote")
            text(QChar(0x201C));
        else if (word == "rdblquote")
            text(QChar(0x201D));
        else if (word == "ansicpg" && hasNumber)
            m_codePage = common::CodePage(codePageOfRtf(number));
        else if (word == "uc" && hasNumber)
            m_state.unicodeSkip = qMax(0, number);
        else if (word == "u" && hasNumber) {
            text(QChar(char16_t(number < 0 ? number + 65536 : number)));
            i = skipFallback(i);
        } else if (isSkippedDestination(word))
            m_state.skip = true;
        return i;
    }

    // After \uN, the next ucN characters are the fallback for readers without Unicode.
    qsizetype skipFallback(qsizetype i) {
        const qsizetype n = m_rtf.size();
        for (int left = m_state.unicodeSkip; left > 0 && i < n; --left) {
            if (m_rtf.at(i) == '\\' && i + 1 < n && m_rtf.at(i + 1) == '\'')
                i += 4;
            else if (m_rtf.at(i) == '{' || m_rtf.at(i) == '}' || m_rtf.at(i) == '\\')
                break;
            else
                ++i;
        }
        return i;
    }

    void byte(uchar b) {
        if (!m_state.skip)
            m_pending.append(char(b));
    }
    void text(QChar c) {
        if (m_state.skip)
            return;
        // Pending bytes are decoded first, so text keeps its order.
        flush();
        m_out += c;
    }
    void flush() {
        if (m_pending.isEmpty())
            return;
        // Pending bytes are decoded with whichever code page is in effect when they are flushed.
        m_out += m_codePage.decode(m_pending);
        m_pending.clear();
    }

    const QByteArray& m_rtf;
    common::CodePage m_codePage;
    State m_state;
    std::vector<State> m_stack;
    QByteArray m_pending;
    QString m_out;
};

} // namespace

QString rtfToText(const QByteArray& rtf, const common::CodePage& fallback) {
    return RtfReader(rtf, fallback).read();
}

} // namespace pw::viewer
