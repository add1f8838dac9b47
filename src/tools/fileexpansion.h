#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>

namespace pw::tools {

// What expanding a compressed installation file came to.
struct ExpandResult {
    bool ok = false;
    QString error; // why it failed, for the user
    bool cancelled = false;
};

enum class CompressedKind { Unknown, Szdd, Kwaj, Cabinet };

// Tells the kind of a compressed file from its first bytes.
CompressedKind compressedKindOf(const QByteArray& head);

// Expands an SZDD, KWAJ or one-file cabinet into target. The data goes to a temporary file
// beside the target that replaces it only when everything was read and checked, so a damaged
// source never leaves a partial target. A target that is the source is refused.
// The decompression runs in a child process, so a fault in the library fails this one
// expansion instead of ending the program with its unsaved settings. A cancel ends the child
// within a few dozen milliseconds and leaves the target as it was.
// InProcess runs the library in this process: for the fuzzer, which must see the coverage.
enum class ExpandIsolation { ChildProcess, InProcess };
ExpandResult expandFile(const QString& source, const QString& target,
                        const std::atomic_bool* cancel = nullptr,
                        ExpandIsolation isolation = ExpandIsolation::ChildProcess);

// Runs work in a forked child, which fills answer (size bytes of plain data) and sends it back.
// False when the child did not answer in full and end normally; endSignal then holds the
// signal that ended it, if any. The child is a copy of a program with other threads: work
// keeps to system calls and the C library's allocator and streams, never Qt. A cancel, polled
// while the child works, kills it (false).
bool runInChildProcess(const std::function<void(void*)>& work, void* answer, size_t size,
                       int* endSignal = nullptr, const std::atomic_bool* cancel = nullptr);

} // namespace pw::tools
