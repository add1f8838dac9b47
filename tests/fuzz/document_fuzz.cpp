// A document's encoding must come out the same whether it is judged whole or read in pieces
// (the tools read large files a block at a time), and decoding must never fail.
#include "common/documentencoding.h"
#include "fuzzsupport.h"

using namespace pw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the locale and the piece size; the rest is the document.
    const quint8 pick = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const common::CodePage locale = (pick & 1) ? common::CodePage("GBK") : common::CodePage::utf8();
    const common::CodePage whole = common::detectDocumentEncoding(bytes, locale);

    common::DocumentSniffer sniffer(locale);
    const qsizetype piece = 1 + (pick >> 1);
    bool known = false;
    for (int pass = 0; pass < 3 && !known; ++pass) {
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            sniffer.add(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
        known = sniffer.finishPass();
    }
    fuzz::check(known, "the sniffer wants the document more than twice", bytes);
    fuzz::check(sniffer.encoding().name() == whole.name(), "whole and piecewise judgements differ", bytes);

    const common::DocumentText text = common::decodeDocumentAs(bytes, locale);
    if (common::isWellFormedUtf8(bytes) && !common::startsWithUtf8Mark(bytes))
        fuzz::check(text.text.toUtf8() == bytes, "UTF-8 text does not read back as its bytes", bytes);
    return 0;
}

std::vector<QByteArray> fuzzSeeds() {
    return {QByteArray("\x01plain ascii\r\nline two"),
            QByteArray("\x10\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87"),
            QByteArray("\x03\xD6\xD0\xCE\xC4\xCE\xC4\xB1\xBE\r\n"),
            QByteArray("\x20\xC1\xE3\xA4\xE9\xB5\x7B"),
            QByteArray("\x07\x82\xC9\x82\xD9\x82\xF1\x82\xB2"),
            QByteArray("\x00\xFF\xFE\x00\x01")};
}
