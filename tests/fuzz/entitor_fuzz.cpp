// Entitor's page reader and converter over any file: reading stays within its bound, and the
// references it writes read back to exactly the text that was read.
#include "fuzzsupport.h"
#include "pagefiles.h"
#include "referenceconverter.h"

#include <QRegularExpression>

using namespace pw;

namespace {

// The text the references stand for: one UTF-16 unit per "&#N;".
QString unitsOf(const QByteArray& references) {
    QString text;
    qsizetype at = 0;
    while (at < references.size()) {
        const qsizetype end = references.indexOf(';', at);
        fuzz::check(references.mid(at, 2) == "&#" && end > at + 2, "references are not all &#N;",
                    references.left(64));
        text.append(QChar(char16_t(references.mid(at + 2, end - at - 2).toUInt())));
        at = end + 1;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bool cut = false;
    const std::optional<common::DocumentText> page = entitor::readDocument(
        fuzz::scratchFile(bytes, QStringLiteral(".txt")), common::CodePage("GBK"), std::nullopt, &cut);
    fuzz::check(page.has_value(), "a regular file could not be read", bytes.left(64));
    fuzz::check(!cut && page->text.size() <= bytes.size(), "a small page was cut or grew", bytes.left(64));
    const QByteArray references = entitor::toReferences(page->text);
    fuzz::check(unitsOf(references) == page->text, "the references do not read back as the text",
                bytes.left(64));
    for (entitor::OutputForm form : {entitor::OutputForm::WebLink, entitor::OutputForm::MailLink}) {
        const QByteArray linked = entitor::convertText(page->text, form);
        fuzz::check(linked.contains(references), "a link lost its references", bytes.left(64));
    }
    return 0;
}

std::vector<QByteArray> fuzzSeeds() {
    return {QByteArray("hello\r\nworld"), QByteArray("\xD6\xD0\xCE\xC4\xA3\xAC\xC4\xE3\xBA\xC3"),
            QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80 \xE4\xB8\xAD"), QByteArray("a@b.c mailto:x"),
            QByteArray("\xFF\xFE\x00\x80")};
}
