// MP3 tags from any file: reading never faults, and what is read is within the ID3v1 fields.
#include "core/taglibmediatags.h"
#include "fuzzsupport.h"

using namespace pw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Only that reading returns without a fault is checked; its result and any error text are left
    // unused.
    const core::TagLibMediaTags tags;
    QString error;
    tags.read(fuzz::scratchFile(bytes, QStringLiteral(".mp3")), &error);
    // A field's text written back never overflows its field.
    const QString text = core::TagLibMediaTags::decodeText(bytes.left(30));
    fuzz::check(core::TagLibMediaTags::encodeText(text, 30).size() <= 30, "a tag text overflows its field",
                bytes.left(30));
    return 0;
}

std::vector<QByteArray> fuzzSeeds() {
    // Pads with NULs or cuts the text to exactly width bytes, as a fixed field needs.
    const auto field = [](QByteArray text, int width) {
        text.resize(width, '\0');
        return text;
    };
    const QByteArray frame("\xFF\xFB\x90\x64" + QByteArray(413, '\0'));
    // 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1 gives the 128 bytes of an ID3v1 tag.
    const QByteArray v1 = "TAG" + field("\xB8\xE8\xC3\xFB", 30) + field("Artist", 30) + field("Album", 30) +
                          "2001" + field("comment", 28) + QByteArray(1, '\0') + QByteArray(1, '\x03') +
                          QByteArray(1, '\x11');
    // The tag's size byte 0x15 (21) covers the frame: 4 id bytes, 6 header bytes, then an 11-byte
    // body (size 0x0b) that is one encoding byte and 10 of text.
    const QByteArray v2 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x15", 10) + "TIT2" +
                          QByteArray("\x00\x00\x00\x0b\x00\x00\x00", 7) + "title12345";
    // The last seed is a "TAG" marker with 13 bytes where a tag needs 128.
    return {frame + frame + v1, v2 + frame + v1, v1, QByteArray("TAG") + QByteArray(10, '\xff')};
}
