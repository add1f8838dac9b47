#pragma once

#include <QString>

namespace pw::common {

// The system's error texts as the user reads them: one table of errno values in Chinese.
// Boxes show the Chinese text; log lines keep the system's own (English) text after it, for
// whoever reads the log for support.

// The Chinese text of an errno value; the system's own text for a value the table lacks.
QString systemErrorText(int errorNumber);
// The system's own text (strerror) of an errno value.
QString systemErrorTextAsGiven(int errorNumber);

// A message on its way into a box: every system text in it (as strerror or Qt's file errors
// give it) replaced by its Chinese text.
QString withChineseSystemErrors(const QString& message);
// A line on its way into a log: every system text in it, English or already Chinese, written
// as "中文 (English)".
QString withBothSystemErrors(const QString& line);

} // namespace pw::common
