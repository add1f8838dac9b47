#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pw::core {
class MediaTags;
}
namespace pw::platform {
class FileSystem;
class FolderReader;
} // namespace pw::platform

namespace pw::rename {

enum class CaseMode { Unchanged = 0, Upper = 1, Lower = 2, FirstUpper = 3 };

// One batch's rename rules: templates for the name and the extension, a find/replace pair,
// a case conversion and the counter.
struct RuleSet {
    QString nameRule = QStringLiteral("[N]");
    QString extensionRule = QStringLiteral("[E]");
    QString findText;
    QString replaceText;
    CaseMode caseMode = CaseMode::Unchanged;
    qint64 counterStart = 1;
    qint64 counterIncrement = 1;
    int counterDigits = 1; // minimum width, 1 to 10
};

// The counter's decimal text, padded with "0" in front (before a minus sign too) to the
// minimum width and never cut.
QString counterText(qint64 value, int minimumDigits);
// The current name up to its last "." and the lower-case text after it.
QString baseNameOf(const QString& name);
QString extensionOf(const QString& name);
// A number written as "0.##": rounded to two decimals, trailing zeros dropped, point kept.
QString shortNumber(double value);
// "500 字节", "1.5 KB", "3.5 MB": there is no GB step.
QString autoSizeText(qint64 size);
// What a counter box shows after a change: the number its text starts with, rounded to a
// whole number with halves to the even neighbour; 0 when it starts with no number.
qint64 counterBoxValue(const QString& text);

class FileTypeNames;

// Computes new names. Facts are read from the files only when a token that needs them is
// still in a row's text, each kind at most once per row, and never carried to another row,
// with one exception: the type of a file whose extension alone names it is asked for once
// per extension in a batch.
class NameExpander {
public:
    NameExpander(const RuleSet& rules, const platform::FileSystem& fileSystem, const core::MediaTags* tags);

    // The new name of the file `name` in `folder` at list position `position` (1 at the top).
    QString expand(const QString& folder, const QString& name, int position) const;
    QStringList expandAll(const QString& folder, const QStringList& names) const;

private:
    QString expandIn(platform::FolderReader& folderReader, FileTypeNames& types, const QString& folder,
                     const QString& name, int position) const;

    RuleSet m_rules;
    QString m_template;
    quint64 m_templateTokens = 0; // one bit per token the template holds
    const platform::FileSystem& m_fileSystem;
    const core::MediaTags* m_tags;
};

} // namespace pw::rename
