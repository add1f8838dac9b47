// Names on disk are bytes: every byte string must come back exactly from the text the program
// holds for it, and showing it must never fail.
#include "common/filenames.h"
#include "fuzzsupport.h"

using namespace pw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = common::nameFromBytes(bytes);
    fuzz::check(common::bytesFromName(name) == bytes, "bytes -> name -> bytes changed the name", bytes);
    const bool raw = common::holdsRawBytes(name);
    const common::ShownName shown = common::showName(name);
    fuzz::check(raw || shown.text == name, "a UTF-8 name is shown other than it is", bytes);
    fuzz::check(!raw || shown.form != common::NameForm::Plain, "a name with raw bytes is shown as plain",
                bytes);
    common::decodeNameAs(name, "Big5");
    common::decodeNameAs(name, "Shift_JIS");
    return 0;
}

std::vector<QByteArray> fuzzSeeds() {
    return {QByteArray("plain.txt"), QByteArray("\xD6\xD0\xCE\xC4.txt"), QByteArray("\xC3\xA4-\xE4\xB8\xAD"),
            QByteArray("/tmp/\xB7\xB1\xC5\xE9/\xC4\xE3\xBA\xC3"), QByteArray("\xED\xA0\x80\xF4\x90\x80\x80"),
            QByteArray("\xF0\x9F\x98\x80 emoji \x82\xC9\x82\xD9"),
            // A byte order mark is a character of the name, at its start or after a raw byte.
            QByteArray("\xEF\xBB\xBF"
                       "a.txt"),
            QByteArray("\x81\xEF\xBB\xBF"
                       "A")};
}
