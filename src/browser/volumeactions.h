#pragma once

#include "common/prompts.h"
#include "core/platform/volumes.h"

#include <QObject>

#include <functional>

namespace pw::browser {

// Mount on choosing, unmount, eject and power off of the disk service's volumes, with the
// questions and messages they bring. The window says where to go and what to show.
class VolumeActions : public QObject {
    Q_OBJECT
public:
    struct Host {
        std::function<QString()> openFolder;
        // Leaves the open folder for the home folder, so that the volume is not kept busy.
        std::function<void()> leaveForHome;
        // Opens the root of a volume just mounted.
        std::function<void(const QString& root)> openRoot;
        std::function<void(const QString& text)> showStatus;
    };

    VolumeActions(platform::VolumeService& service, common::UserPrompts& prompts, Host host,
                  QObject* parent = nullptr);

    // Mounts the volume (asking for its passphrase first when it is locked) and opens its root.
    // name: what the drive list calls the volume, for the messages.
    void open(const QString& volumeId, const QString& name);
    void unmount(const QString& volumeId, const QString& name);
    void eject(const QString& volumeId, const QString& name);
    void powerOff(const QString& volumeId, const QString& name);

private:
    using DriveCall = void (platform::VolumeService::*)(const QString&, platform::VolumeDone);
    void releaseDrive(const QString& volumeId, const QString& name, const QString& lead,
                      const QString& doneText, DriveCall call);
    void mountAndOpen(const QString& volumeId, const QString& name);
    void fail(const QString& lead, const QString& name, const QString& reason);
    // The volume as the service knows it now; false (after a message) when it does not.
    bool find(const QString& volumeId, const QString& name, const QString& lead, platform::Volume* volume);
    // Leaves the open folder when it lies on one of the mount points.
    void leaveMountPoints(const QStringList& mountPoints);

    platform::VolumeService& m_service;
    common::UserPrompts& m_prompts;
    Host m_host;
};

} // namespace pw::browser
