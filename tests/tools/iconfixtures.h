#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>

namespace pw::testing {

// Writers of the files icons come in, so tests and benchmarks need no real programs.
QByteArray dibIcon(int size, QRgb colour); // 32-bit image with its AND mask
using IconImages = QList<QByteArray>;      // the images of one icon group, all dibIcon(…)
// A PE32 (or PE32+) file whose resources hold the groups; padding puts that many bytes
// between the icon images, to make a large file.
QByteArray peFile(const QList<IconImages>& groups, bool pe64 = false, qint64 paddingPerIcon = 0);
QByteArray neFile(const QList<IconImages>& groups);
QByteArray icoFile(const IconImages& images);
// n groups of one 16 × 16 image each, colours differing by index.
QList<IconImages> iconGroups(int n);

} // namespace pw::testing
