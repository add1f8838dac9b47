// The program's own stored files, read from anything a disk may hold: no fault, no unbounded
// allocation, and what is read settles after one round of writing and reading back.
#include "core/appconfig.h"
#include "core/listfiles.h"
#include "fuzzsupport.h"
#include "prefs/bookmarks.h"
#include "rename/renamescheme.h"

#include <QBuffer>

using namespace pw;

namespace {

// Runs read then write twice and demands that both writes give the same bytes. The first write may
// differ from the input, since a file can be normalised once, but a second round must change
// nothing. A mismatch is reported with the original input bytes.
template <typename Read, typename Write> void settles(const QByteArray& bytes, Read read, Write write) {
    const QByteArray once = write(read(bytes));
    const QByteArray twice = write(read(once));
    fuzz::check(once == twice, "a stored file does not settle after writing it back", bytes);
}

// Returns a heap QBuffer opened read-only over the caller's array, which must outlive it, and each
// caller wraps it in a unique_ptr. The lambdas take their bytes by value, so the buffer points
// into that copy for the whole read.
QBuffer* bufferOver(QByteArray& bytes) {
    auto* buffer = new QBuffer(&bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

} // namespace

// The first input byte is a selector and the rest is the stored file; an empty input has no
// selector and is passed over. The selector's high bit picks GBK over UTF-8 and its value modulo 5
// picks the format: 0x85 is 133, so GBK and case 3, the rename scheme.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const common::CodePage codePage = (data[0] & 0x80) ? common::CodePage("GBK") : common::CodePage::utf8();
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 5) {
    case 0:
        settles(
            bytes, [&](const QByteArray& b) { return core::deserializeConfig(b, codePage); },
            [&](const core::AppConfig& c) { return core::serializeConfig(c, codePage); });
        break;
    case 1:
        settles(
            bytes,
            [&](QByteArray b) {
                std::unique_ptr<QBuffer> buffer(bufferOver(b));
                return core::readTextListFile(*buffer, codePage, core::kListEntryLimit, core::kListByteLimit);
            },
            [&](const QStringList& l) { return core::serializeTextList(l, codePage); });
        break;
    case 2:
        settles(
            bytes,
            [&](QByteArray b) {
                std::unique_ptr<QBuffer> buffer(bufferOver(b));
                return core::deserializeNewFileTypes(*buffer, codePage);
            },
            [&](const QList<core::NewFileType>& t) { return core::serializeNewFileTypes(t, codePage); });
        break;
    case 3:
        settles(
            bytes,
            [&](const QByteArray& b) {
                // A scheme that fails to decode becomes a default record, so the write and the
                // check still run on it.
                return rename::decodeScheme(b, codePage).value_or(rename::SchemeRecord{});
            },
            [&](const rename::SchemeRecord& r) { return rename::encodeScheme(r, codePage); });
        break;
    default:
        settles(
            bytes,
            [&](QByteArray b) {
                std::unique_ptr<QBuffer> buffer(bufferOver(b));
                return prefs::deserializeBookmarks(*buffer, codePage);
            },
            [&](const QList<prefs::Bookmark>& l) { return prefs::serializeBookmarks(l, codePage); });
        break;
    }
    return 0;
}

// Starting inputs for the fuzzer: each is one selector byte followed by a file the program's own
// writers produced, several in GBK with Chinese text, and one list holding an empty entry.
std::vector<QByteArray> fuzzSeeds() {
    const common::CodePage gbk("GBK");
    core::AppConfig config = core::AppConfig::defaults();
    rename::SchemeRecord scheme;
    scheme.nameRule = QStringLiteral("新[C]");
    scheme.findText = QStringLiteral("旧");
    const QList<prefs::Bookmark> bookmarks{{QStringLiteral("文档"), QStringLiteral("/home/u/文档")},
                                           {QStringLiteral("tmp"), QStringLiteral("/tmp")}};
    return {QByteArray(1, '\x80') + core::serializeConfig(config, gbk),
            QByteArray(1, '\x00') + core::serializeConfig(config, common::CodePage::utf8()),
            QByteArray(1, '\x81') +
                core::serializeTextList({QStringLiteral("病毒"), QStringLiteral("*.scr"), QString()}, gbk),
            QByteArray(1, '\x82') + core::serializeNewFileTypes(core::defaultNewFileTypes(), gbk),
            QByteArray(1, '\x83') + rename::encodeScheme(scheme, gbk),
            QByteArray(1, '\x84') + prefs::serializeBookmarks(bookmarks, gbk)};
}
