// Icons read from programs, libraries and icon files: any file yields some icons or none, and
// an icon read writes back as a well-formed icon file.
#include "fuzzsupport.h"
#include "tools/iconfixtures.h"
#include "tools/icons/iconresources.h"

#include <QtEndian>

using namespace pw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::unique_ptr<tools::IconFile> file =
        tools::IconFile::open(fuzz::scratchFile(bytes, QStringLiteral(".ico")));
    if (!file)
        return 0;
    // At most 64 entries are looked at, so a file claiming a huge count cannot make one run take
    // long.
    const int count = qMin(file->count(), 64);
    for (int i = 0; i < count; ++i) {
        const std::optional<tools::IconGroup> group = file->group(i);
        // An entry that does not read as a group is skipped, not counted as a failure.
        if (!group)
            continue;
        const QByteArray ico = tools::icoFileBytes(*group);
        // Offset 4 of an icon file holds its 16-bit little-endian image count, so at least six
        // bytes must be there before it is read.
        fuzz::check(ico.size() >= 6 &&
                        qFromLittleEndian<quint16>(ico.constData() + 4) == group->images.size(),
                    "an icon file written back does not count its images", bytes.left(64));
        // 32 is the side asked for; the index returned must not point past the last image.
        const int best = tools::bestImageIndex(*group, 32);
        fuzz::check(best < group->images.size(), "the best image is past the last one");
    }
    return 0;
}

std::vector<QByteArray> fuzzSeeds() {
    using namespace pw::testing;
    const IconImages images{dibIcon(16, qRgb(200, 0, 0)), dibIcon(32, qRgb(0, 0, 200))};
    return {icoFile(images), peFile(iconGroups(2)), peFile({images}, true), neFile({images})};
}
