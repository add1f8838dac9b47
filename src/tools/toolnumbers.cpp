/*
 * Reads the number a text begins with and formats numbers for size boxes and progress texts.
 * numberPrefix finds the longest sign, digits, fraction and exponent prefix after blanks.
 * leadingNumber, wholeNumberText, roundedNumberText and volumeSizeInBytes all build on it, while
 * percentText and ratioText only format values.
 */
#include "tools/toolnumbers.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace pw::tools {

namespace {

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The longest prefix that forms a number: sign, digits, fraction, exponent.
QString numberPrefix(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text[i]))
            ++i, ++digits;
    }
    // Digits on both sides of the point count, so ".5" and "5." are both numbers.
    if (digits == 0)
        return {};
    qsizetype end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
        if (i < n && isDigit(text[i])) {
            while (i < n && isDigit(text[i]))
                ++i;
            end = i;
        }
    }
    return text.mid(start, end - start).toString();
}

QString plainDigits(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // -0 equals 0, so truncating -0.3 prints "0" rather than "-0".
    if (value == 0)
        return QStringLiteral("0"); // also -0
    // 'f' with no decimals writes every digit without an exponent: 1e20 gives 21 digits.
    return QString::number(value, 'f', 0);
}

} // namespace

double leadingNumber(QStringView text) {
    const QString prefix = numberPrefix(text);
    if (prefix.isEmpty())
        return 0;
    bool ok = false;
    const double value = prefix.toDouble(&ok);
    return ok ? value : 0;
}

QString wholeNumberText(QStringView text) {
    // Plain digits stay exact however long they are; a double would round them.
    const QString prefix = numberPrefix(text);
    // Only a prefix made of a sign and digits takes the exact path: "-007abc" gives "-7" and "-0"
    // gives "0". A point or an exponent, as in "12.9", goes through the double and gives "12".
    bool integral = !prefix.isEmpty();
    for (QChar c : prefix)
        integral = integral && (isDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('+'));
    if (integral) {
        QString digits = prefix;
        const bool negative = digits.startsWith(QLatin1Char('-'));
        if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
            digits.remove(0, 1);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return negative && digits != QLatin1String("0") ? QLatin1Char('-') + digits : digits;
    }
    return plainDigits(std::trunc(leadingNumber(text)));
}

QString roundedNumberText(QStringView text) {
    // The rounding mode is forced to nearest for nearbyint and then restored, so ties go to even
    // whatever mode the process had.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(leadingNumber(text));
    std::fesetround(mode);
    return plainDigits(rounded);
}

std::optional<qint64> volumeSizeInBytes(QStringView text, qint64 unitFactor) {
    const QString whole = wholeNumberText(text);
    bool ok = false;
    const qint64 number = whole.toLongLong(&ok);
    // A text with no number becomes "0" and is refused here. More digits than qint64 holds make
    // toLongLong fail.
    if (!ok || number <= 0 || unitFactor <= 0)
        return std::nullopt;
    // Checking against max / unitFactor before multiplying keeps the product from overflowing.
    if (number > std::numeric_limits<qint64>::max() / unitFactor)
        return std::nullopt;
    return number * unitFactor;
}

QString percentText(double share) {
    return QString::number(share * 100.0, 'f', 2) + QLatin1Char('%');
}

QString ratioText(qint64 after, qint64 before) {
    const double share = before > 0 ? double(after) / double(before) : 1.0;
    return QString::number(share * 100.0, 'f', 1) + QLatin1Char('%');
}

} // namespace pw::tools
