#pragma once

#include "qtprinters.h"

#include "common/codepage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pw::testing {

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// The message parts of a log's lines, without the "[date time] " prefix.
QStringList logMessages(const QString& path);
// The same for a log written in a code page other than UTF-8.
QStringList logMessages(const QString& path, const common::CodePage& codePage);

} // namespace pw::testing
