#pragma once

#include "qtprinters.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pw::testing {

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// The message parts of a log's lines, without the "[date time] " prefix.
QStringList logMessages(const QString& path);

} // namespace pw::testing
