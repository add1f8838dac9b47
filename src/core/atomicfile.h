#pragma once

#include <QByteArray>
#include <QString>

namespace pw::core {

// True when the file exists and carries the read-only attribute.
bool isReadOnlyFile(const QString& path);

// Replaces the file's content as one step: a crash leaves either the old file or the
// new one, never a half-written or missing file. A read-only file is left as it is (a
// rename would replace it regardless of its permissions). Returns false with the reason
// on failure.
bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error = nullptr);

} // namespace pw::core
