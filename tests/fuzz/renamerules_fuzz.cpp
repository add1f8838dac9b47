// The rename language: any template, find and replace text must expand without a fault over
// names of every kind, and the counter never makes a name shorter than its own digits.
#include "core/platform/filesystem.h"
#include "fuzzsupport.h"
#include "rename/renamerules.h"

using namespace pw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // Byte 0: case mode and digits; the rest: name rule, extension rule, find, replace and the
    // file name, separated by NUL.
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)).split('\0');
    rename::RuleSet rules;
    rules.caseMode = rename::CaseMode(data[0] & 3);
    rules.counterDigits = 1 + (data[0] >> 2) % 10;
    rules.nameRule = QString::fromUtf8(parts.value(0));
    rules.extensionRule = QString::fromUtf8(parts.value(1));
    rules.findText = QString::fromUtf8(parts.value(2));
    rules.replaceText = QString::fromUtf8(parts.value(3));
    const QString name = parts.size() > 4 ? QString::fromUtf8(parts[4]) : QStringLiteral("IMG_0001.jpg");
    const rename::NameExpander expander(rules, platform::systemFileSystem(), nullptr);
    const QString folder = fuzz::scratchFolder();
    const QStringList names{name, name + QStringLiteral(".bak"), QStringLiteral("a")};
    const QStringList expanded = expander.expandAll(folder, names);
    fuzz::check(expanded.size() == names.size(), "a row was lost in the expansion");
    const QString counter = rename::counterText(qint64(data[0]) - 128, rules.counterDigits);
    fuzz::check(counter.size() >= rules.counterDigits, "the counter is shorter than its digits");
    return 0;
}

std::vector<QByteArray> fuzzSeeds() {
    const auto seed = [](char mode, std::initializer_list<const char*> parts) {
        QByteArray bytes(1, mode);
        bool first = true;
        for (const char* part : parts) {
            if (!first)
                bytes += '\0';
            bytes += part;
            first = false;
        }
        return bytes;
    };
    return {seed('\x05', {"[N]-[C]", "[E]", "", "", "photo.JPG"}),
            seed('\x02', {"[N1-3][N-2,2]_[C]", "[E1-2]", "IMG", "\xE5\x9B\xBE", "IMG_0001.jpg"}),
            seed('\x0b', {"[YMD][hms][S][A]", "[E]", "a", "b", "\xE4\xB8\xAD\xE6\x96\x87.mp3"}),
            seed('\x01', {"[T1][T2][T3][T4][T5]", "[E]", "", "", "song.mp3"}),
            seed('\x00', {"[[N]]][[C", "[", "[", "]", ".hidden"}),
            // Values that bring tokens of their own, which once multiplied the text at every step.
            QByteArray::fromHex(
                "255b4f005b4e5d4e5d055b055bbd4e5d255b43a3f65b4e5d055b4e5d5d055b4e5d5b4e5d055b275b435dffffff4a"
                "055b5b4e5d5bfa4e5d5b4e4e5d055b275b435d055b43a3f65b4e5d055b4e5d5d055b4e5d5b4e4e5d055b5b4e5d"
                "b70231255b43a3f65b4e4e00007000545d052d5b4e5d5b4e5d055b275b")};
}
