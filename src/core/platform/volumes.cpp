/*
 * Turns a volume's byte count, kind, label and partition number into the text the drive list
 * shows, and gives the abstract volume service its out-of-line destructor.
 */
#include "volumes.h"

#include <cmath>

namespace pw::platform {

VolumeService::~VolumeService() = default;

QString volumeSizeText(qint64 bytes) {
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    // Starts in KB and divides by 1000 while the figure reaches 1000, stopping at TB. For example,
    // 7,800,000,000 bytes goes 7,800,000 KB, then 7,800 MB, then 7.8 GB; anything from 1000 TB up
    // stays in TB, and 500 bytes gives "0.5 KB".
    double value = double(bytes) / 1000.0;
    int unit = 0;
    while (value >= 1000.0 && unit < 3) {
        value /= 1000.0;
        ++unit;
    }
    // One decimal for small figures ("7.8 GB"), none where it would only be noise ("16 GB").
    const double rounded = value < 10.0 ? std::round(value * 10.0) / 10.0 : std::round(value);
    // Whole numbers drop the decimal, so 9.96 GB rounds to 10.0 and prints as "10 GB".
    return QStringLiteral("%1 %2").arg(QString::number(rounded, 'f', rounded == std::floor(rounded) ? 0 : 1),
                                       QLatin1String(units[unit]));
}

// A label of only spaces counts as none. An unlabeled encrypted card of size 0 on partition 3 gets
// its kind with the encrypted prefix, no size in brackets, then the partition suffix.
QString volumeName(const QString& label, VolumeKind kind, qint64 size, int partitionNumber, bool encrypted) {
    if (!label.trimmed().isEmpty())
        return label.trimmed();
    QString kindText;
    switch (kind) {
    case VolumeKind::Removable:
        kindText = QStringLiteral("U盘");
        break;
    case VolumeKind::Card:
        kindText = QStringLiteral("存储卡");
        break;
    case VolumeKind::Optical:
        kindText = QStringLiteral("光盘");
        break;
    case VolumeKind::DiskImage:
        kindText = QStringLiteral("磁盘映像");
        break;
    case VolumeKind::Fixed:
        kindText = QStringLiteral("本地磁盘");
        break;
    }
    if (encrypted)
        kindText = QStringLiteral("加密的") + kindText;
    QString name = size > 0 ? QStringLiteral("%1 (%2)").arg(kindText, volumeSizeText(size)) : kindText;
    if (partitionNumber > 1)
        name += QStringLiteral(" 分区 %1").arg(partitionNumber);
    return name;
}

} // namespace pw::platform
