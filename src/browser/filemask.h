#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace pw::browser {

// The file list's pattern: wildcard masks separated by ";" ("*" any run, "?" one
// character), matched against names ignoring letter case. "*.*" and "*" take every name.
class FileMask {
public:
    explicit FileMask(const QString& pattern = QStringLiteral("*.*"));
    // A pattern that takes exactly these names (as the list shows them), whatever
    // characters they hold: a name with ";" or "*" stays one name.
    static FileMask exactNames(const QStringList& names);

    bool matches(QStringView name) const;
    bool takesEverything() const { return m_everything; }
    // For a pattern made only of "*.ext" masks whose extension holds no dot: the extensions.
    // A name matches it exactly when the text after its last dot is one of them.
    std::optional<QStringList> extensionsOnly() const;

private:
    struct Mask {
        enum Kind { Suffix, Wildcard } kind;
        QString text; // Suffix: ".ext"
    };
    std::vector<Mask> m_masks;
    QSet<QString> m_names;
    bool m_everything = false;
    bool m_byName = false;
};

// Wildcard match ignoring letter case.
bool wildcardMatch(QStringView mask, QStringView name);

} // namespace pw::browser
