#pragma once

#include <QByteArray>
#include <QString>

namespace pw::core {

// Replaces the file's content as one step: a crash leaves either the old file or the
// new one, never a half-written or missing file. Returns false with the reason on failure.
bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error = nullptr);

} // namespace pw::core
