#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// Each harness defines the entry libFuzzer calls and the seeds it starts from. The seeds are
// made in code from the program's own writers where one exists, so they follow the formats
// as they change; the driver that runs without libFuzzer feeds them (and their cut and
// flipped variants) to the entry, which is what the test suite runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<QByteArray> fuzzSeeds();

namespace pw::fuzz {

// Aborts with the message when a property fails, so both libFuzzer and the seed run report it.
[[noreturn]] void fail(const char* what, const QByteArray& detail = {});
inline void check(bool property, const char* what, const QByteArray& detail = {}) {
    if (!property)
        fail(what, detail);
}

// A file holding exactly these bytes, for readers that take a path. One per process, rewritten
// on each call, named with the suffix given (readers that look at the extension).
QString scratchFile(const QByteArray& bytes, const QString& suffix = QString());
// A folder of this process's own, for readers that write.
QString scratchFolder();

} // namespace pw::fuzz
