#pragma once

#include "common/atomicfile.h"
#include "common/codepage.h"
#include "common/documentencoding.h"

#include <QString>

#include <optional>

namespace entitor {

// Where the web preview goes: the main program's Temp folder, found by its rule for the
// installation two levels above Entitor's own folder (its Temp when that one is portable,
// else $XDG_CACHE_HOME/pathwick).
QString previewFilePath(const QString& programDir);

// The save dialog's default extension: added when the file name has none.
QString withDefaultSuffix(const QString& path, const QString& suffix);

// The file, read in the encoding chosen or the one its bytes show
// (pw::common::decodeDocumentAs); nullopt when it cannot be read. A file larger than
// pw::common::kLargestDocument is read up to there, at a line's end, and cut is set.
std::optional<pw::common::DocumentText>
readDocument(const QString& path, const pw::common::CodePage& locale,
             const std::optional<pw::common::CodePage>& chosen = std::nullopt, bool* cut = nullptr);
std::optional<QString> readTextFile(const QString& path, const pw::common::CodePage& locale);

// Writes text and one CR LF in the code page, replacing the file; where the folder takes no
// new file but the file may be written, it is overwritten in place. Returns the system's
// reason on failure, an empty string on success.
QString writePage(const QString& path, const QString& text, const pw::common::CodePage& codePage,
                  pw::common::WriteSteps& steps = pw::common::systemWriteSteps());
// The same for a conversion result, which is ASCII and so the same bytes in every code page:
// written as it is held, without a copy in another form.
QString writeResult(const QString& path, const QByteArray& ascii,
                    pw::common::WriteSteps& steps = pw::common::systemWriteSteps());

} // namespace entitor
