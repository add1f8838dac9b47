#pragma once

#include "common/codepage.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

// The preview's decisions without a widget: which viewers a file gets, how a picture fits
// the screen, and how much of a text file is read for showing.
namespace pw::viewer {

// Which of the "预览" tab's viewers a file gets; an extension in two lists gets two.
struct PreviewPlan {
    bool flash = false;
    bool web = false;
    bool media = false;
    bool picture = false;
    bool text = false;
    bool operator==(const PreviewPlan&) const = default;
};
// fileTypes are the four lists of the settings record: text, picture, media, web.
PreviewPlan previewPlan(const QString& extension, const std::array<QString, 4>& fileTypes);

// The full-screen picture: a picture wider than the screen is narrowed to the screen's
// width, then one taller than the screen is lowered to its height, each keeping the
// proportions with whole-number sizes; never enlarged; centred.
QRect fitPictureOnScreen(QSize picture, QSize screen);

// How much of a text file the preview reads.
constexpr qint64 kTextPreviewLimit = 1024 * 1024;

struct TextExcerpt {
    bool readable = false;
    QString text;
    bool truncated = false; // the file goes on past what text holds
    // What the text was read in (the locale's for an RTF document, which names its own).
    common::CodePage encoding = common::CodePage::utf8();
};
// Reads at most limit bytes of a regular file (never a pipe or a device), cut at a line
// end when the file is longer, and decodes them as a document (common::decodeDocumentAs) in
// the encoding chosen or the one they show. An RTF file (rtf true) is turned into its plain
// text, the encoding chosen aside. A line saying that the rest is not shown ends a truncated excerpt.
TextExcerpt readTextExcerpt(const QString& path, const common::CodePage& locale, bool rtf,
                            qint64 limit = kTextPreviewLimit,
                            const std::optional<common::CodePage>& chosen = std::nullopt);
// The line that ends a truncated excerpt.
QString truncatedNotice(qint64 limit);

// The text of an RTF document: paragraphs, tabs, hex and Unicode characters, without the
// font, colour, style and picture groups. Bytes given as \'hh are decoded in the document's
// \ansicpg code page when named, otherwise in the fallback.
QString rtfToText(const QByteArray& rtf, const common::CodePage& fallback);

} // namespace pw::viewer
