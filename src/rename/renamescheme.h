#pragma once

#include "common/codepage.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace pw::rename {

// A stored rename scheme: the rule boxes as they stand and the two list indexes.
struct SchemeRecord {
    QString nameRule = QStringLiteral("[N]");
    QString extensionRule = QStringLiteral("[E]");
    QString findText;
    QString replaceText;
    qint16 caseIndex = 0;
    qint16 counterStart = 1;
    qint16 counterIncrement = 1;
    qint16 digitsIndex = 0;
    bool operator==(const SchemeRecord&) const = default;
};

// The 16-bit field of a counter: a value outside -32768..32767 is stored as 0.
qint16 schemeCounter(qint64 value);

QByteArray encodeScheme(const SchemeRecord& record, const common::CodePage& codePage);
// Nothing when the record does not end in the signature; bytes after it are ignored.
std::optional<SchemeRecord> decodeScheme(const QByteArray& bytes, const common::CodePage& codePage);

// Reads one record from the front of the file without loading more of it than a record can
// hold. createWhenMissing makes an empty file where there was none.
std::optional<SchemeRecord> loadSchemeFile(const QString& path, const common::CodePage& codePage,
                                           bool createWhenMissing);
// Replaces the file with the record in one step.
bool saveSchemeFile(const QString& path, const SchemeRecord& record, const common::CodePage& codePage,
                    QString* error = nullptr);

} // namespace pw::rename
