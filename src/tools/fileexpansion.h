#pragma once

#include <QString>

namespace pw::tools {

// What expanding a compressed installation file came to.
struct ExpandResult {
    bool ok = false;
    QString error; // why it failed, for the user
};

enum class CompressedKind { Unknown, Szdd, Kwaj, Cabinet };

// Tells the kind of a compressed file from its first bytes.
CompressedKind compressedKindOf(const QByteArray& head);

// Expands an SZDD, KWAJ or one-file cabinet into target. The data goes to a temporary file
// beside the target that replaces it only when everything was read and checked, so a damaged
// source never leaves a partial target. A target that is the source is refused.
ExpandResult expandFile(const QString& source, const QString& target);

} // namespace pw::tools
