#pragma once

#include <QDBusConnection>
#include <QString>

namespace traymate {

// Opens the drive's door through the system's disk service (UDisks2): the disc's file system
// is unmounted first, so a mounted disc comes out too. False when there is no such service,
// it does not know the device, or it refused; the caller then moves the door itself.
bool ejectThroughDiskService(const QDBusConnection& bus, const QString& devicePath);

} // namespace traymate
