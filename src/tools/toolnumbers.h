#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace pw::tools {

// The value of the number a text begins with ("12abc" is 12, "1.5e3" is 1500); leading
// blanks are skipped, and a text without a leading number is 0.
double leadingNumber(QStringView text);
// What the volume size box keeps: the whole-number part of that value in plain digits.
QString wholeNumberText(QStringView text);
// What the font size box keeps: the value rounded to a whole number, halves to the even
// neighbour (2.5 gives 2, 3.5 gives 4), in plain digits.
QString roundedNumberText(QStringView text);

// The volume size in bytes: the box's whole number times the unit's factor. Nothing for
// zero, negative numbers and products beyond 64 bits.
std::optional<qint64> volumeSizeInBytes(QStringView text, qint64 unitFactor);

// A share as the progress texts show it: two decimals and a percent sign (33.33%).
QString percentText(double share);
// after / before with one decimal and a percent sign (0.953 gives 95.3%); an empty file,
// whose ratio is undefined, counts as unchanged.
QString ratioText(qint64 after, qint64 before);

} // namespace pw::tools
