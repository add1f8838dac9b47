/*
 * Turns a ";"-separated pattern into a list of masks and matches names against them, ignoring
 * letter case. Each part of the pattern becomes either a plain suffix test or a general wildcard.
 * A "*" or "*.*" part makes the whole pattern take every name. exactNames builds a mask that looks
 * names up in a set instead. extensionsOnly tells a caller whether the pattern comes down to a
 * list of extensions.
 */
#include "filemask.h"

namespace pw::browser {

namespace {

// Equal units are accepted before any folding is done, so most characters never reach
// toCaseFolded.
bool sameLetter(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

// Example with mask "a*c" and name "abbc": "a" matches, and "*" sets the back-track point at name
// position 1. "c" then fails against "b" twice, and each failure lets the star take one more
// character. "c" finally meets "c", and the mask is used up exactly.
bool wildcardMatch(QStringView mask, QStringView name) {
    // Greedy with one back-track point: linear for masks with a single "*", and never
    // worse than mask length times name length.
    qsizetype m = 0, n = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == QLatin1Char('?') || sameLetter(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starMask >= 0) {
            // Back-track: go back to just after the star and let it swallow one more character of
            // the name.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the mask match the empty rest of the name.
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

// Empty parts are skipped, so an empty pattern leaves no masks, and matches() then takes no name.
FileMask::FileMask(const QString& pattern) {
    for (QStringView part : QStringView(pattern).split(QLatin1Char(';'))) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        // One catch-all part anywhere drops the masks gathered so far and ignores the parts after
        // it.
        if (part == u"*" || part == u"*.*") {
            m_everything = true;
            m_masks.clear();
            return;
        }
        const QStringView rest = part.mid(1);
        // Only "*." followed by text without "*" or "?" becomes a Suffix. For example, "*.txt"
        // keeps ".txt", while "*a.txt" and "*.t?t" stay wildcards. "*.tar.gz" becomes the Suffix
        // ".tar.gz", which extensionsOnly later turns down.
        if (part.startsWith(QLatin1Char('*')) && rest.startsWith(QLatin1Char('.')) &&
            !rest.contains(QLatin1Char('*')) && !rest.contains(QLatin1Char('?')))
            m_masks.push_back({Mask::Suffix, rest.toString()});
        else
            m_masks.push_back({Mask::Wildcard, part.toString()});
    }
}

// Starts from an empty pattern, so there are no masks. Names are then compared whole and
// case-sensitively through the set.
FileMask FileMask::exactNames(const QStringList& names) {
    FileMask mask(QString{});
    mask.m_byName = true;
    mask.m_names = QSet<QString>(names.begin(), names.end());
    return mask;
}

std::optional<QStringList> FileMask::extensionsOnly() const {
    if (m_everything || m_byName || m_masks.empty())
        return std::nullopt;
    QStringList extensions;
    for (const Mask& mask : m_masks) {
        // "*." takes names that end in a dot, which have no extension to tell them apart
        // from names without one.
        if (mask.kind != Mask::Suffix || mask.text.size() < 2 || mask.text.lastIndexOf(QLatin1Char('.')) != 0)
            return std::nullopt;
        // The dot is dropped, so ".txt" is given as "txt".
        extensions << mask.text.mid(1);
    }
    return extensions;
}

bool FileMask::matches(QStringView name) const {
    if (m_everything)
        return true;
    if (m_byName)
        return m_names.contains(name.toString());
    // The first mask that takes the name ends the search. Suffix masks are tested with a
    // case-insensitive endsWith.
    for (const Mask& mask : m_masks) {
        if (mask.kind == Mask::Suffix ? name.endsWith(mask.text, Qt::CaseInsensitive)
                                      : wildcardMatch(mask.text, name))
            return true;
    }
    return false;
}

} // namespace pw::browser
