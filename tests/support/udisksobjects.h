/*
 * Builds UDisks2 objects as JSON maps keyed by interface name (Drive, Block, Partition,
 * Filesystem, Encrypted), each value holding that interface's properties. block() and drive() give
 * the object paths. A partition names its drive through its Block's Drive property, so a test ties
 * a drive to its partitions by passing the same drive() path to both. The object path "/" stands
 * for no object, as UDisks2 uses it.
 */
#pragma once

// Objects as UDisks2 publishes them, for the stand-in service of mockudisks.h.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace pw::testing::udisks {

// The name is appended unchanged, so block("sdb1") gives
// /org/freedesktop/UDisks2/block_devices/sdb1; it must already be a valid path element.
inline QString block(const char* name) {
    return QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + QLatin1String(name);
}
inline QString drive(const char* name) {
    return QStringLiteral("/org/freedesktop/UDisks2/drives/") + QLatin1String(name);
}

// A USB stick's drive.
inline QJsonObject usbDrive() {
    // The stick itself is Removable, but it has no removable media inside it; it can be ejected
    // and powered off.
    return {{"Drive", QJsonObject{{"ConnectionBus", "usb"},
                                  {"Removable", true},
                                  {"MediaRemovable", false},
                                  {"Ejectable", true},
                                  {"CanPowerOff", true}}}};
}

// An ATA drive with removable CD and DVD media. Removable and CanPowerOff are left out, so they
// are absent rather than false.
inline QJsonObject opticalDrive() {
    return {{"Drive", QJsonObject{{"ConnectionBus", "ata"},
                                  {"Optical", true},
                                  {"MediaRemovable", true},
                                  {"Ejectable", true},
                                  {"MediaCompatibility", QJsonArray{"optical_cd", "optical_dvd"}}}}};
}

// A partition with a file system.
inline QJsonObject fileSystem(const QString& device, const QString& onDrive, const QString& label,
                              double size, int number = 1, const QString& mountPoint = QString(),
                              bool system = false) {
    // IdType is always vfat and HintIgnore always false. Size is a double, the way JSON numbers
    // are held. CryptoBackingDevice "/" means no encrypted device lies beneath it.
    QJsonObject blockProperties{{"Device", device},     {"Size", size},        {"IdUsage", "filesystem"},
                                {"IdType", "vfat"},     {"IdLabel", label},    {"Drive", onDrive},
                                {"HintSystem", system}, {"HintIgnore", false}, {"CryptoBackingDevice", "/"}};
    // An empty mountPoint gives an empty MountPoints array, meaning not mounted; otherwise the
    // array holds that one path.
    return {{"Block", blockProperties},
            {"Partition", QJsonObject{{"Number", number}}},
            {"Filesystem",
             QJsonObject{{"MountPoints", mountPoint.isEmpty() ? QJsonArray() : QJsonArray{mountPoint}}}}};
}

// A LUKS partition; the passphrase opens it into a volume labelled cleartextLabel.
inline QJsonObject encrypted(const QString& device, const QString& onDrive, double size,
                             const QString& passphrase, const QString& cleartextLabel) {
    // The opened volume is always /dev/dm-0, an ext4 file system of the same size. It belongs to
    // no drive and has no Partition interface.
    QJsonObject cleartext{{"Block", QJsonObject{{"Device", "/dev/dm-0"},
                                                {"Size", size},
                                                {"IdUsage", "filesystem"},
                                                {"IdType", "ext4"},
                                                {"IdLabel", cleartextLabel},
                                                {"Drive", "/"}}},
                          {"Filesystem", QJsonObject{{"MountPoints", QJsonArray()}}}};
    // The locked side uses IdUsage crypto with an empty label, and CleartextDevice "/" means not
    // yet opened. The "_unlock" entry sits beside the interfaces and carries the passphrase
    // together with the cleartext object built above.
    return {{"Block", QJsonObject{{"Device", device},
                                  {"Size", size},
                                  {"IdUsage", "crypto"},
                                  {"IdType", "crypto_LUKS"},
                                  {"IdLabel", ""},
                                  {"Drive", onDrive},
                                  {"CryptoBackingDevice", "/"}}},
            {"Partition", QJsonObject{{"Number", 1}}},
            {"Encrypted", QJsonObject{{"CleartextDevice", "/"}}},
            {"_unlock", QJsonObject{{"passphrase", passphrase}, {"cleartext", cleartext}}}};
}

} // namespace pw::testing::udisks
