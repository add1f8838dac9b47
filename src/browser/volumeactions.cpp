/*
 * Carries out volume commands against the disk service. Each public call first looks the volume up
 * again by id, reports a miss or a failed outcome as a critical message, and hands the service an
 * asynchronous request. Each callback holds a QPointer, so results arriving after this object is
 * gone are ignored. Before unmount, eject or power off, the open folder is left for home when it
 * lies on an affected mount point. Opening a locked volume goes passphrase, unlock, then mount of
 * the unlocked id, then its root.
 */
#include "volumeactions.h"

#include <QPointer>

namespace pw::browser {

namespace {

// True when folder is the mount point or lies under it. The slash is added so that "/media/a" does
// not match "/media/ab/x", and an empty side never matches.
bool onMountPoint(const QString& folder, const QString& mountPoint) {
    if (mountPoint.isEmpty() || folder.isEmpty())
        return false;
    if (folder == mountPoint)
        return true;
    return folder.startsWith(mountPoint.endsWith(QLatin1Char('/')) ? mountPoint
                                                                   : mountPoint + QLatin1Char('/'));
}

} // namespace

VolumeActions::VolumeActions(platform::VolumeService& service, common::UserPrompts& prompts, Host host,
                             QObject* parent)
    : QObject(parent), m_service(service), m_prompts(prompts), m_host(std::move(host)) {}

void VolumeActions::fail(const QString& lead, const QString& name, const QString& reason) {
    m_prompts.message(QStringLiteral("错误"), QStringLiteral("%1“%2”:\n%3").arg(lead, name, reason),
                      common::MessageIcon::Critical);
}

// Scans the service's list as it is now. An empty id and an id not in the list get the same
// message and false; volume is written only on a match.
bool VolumeActions::find(const QString& volumeId, const QString& name, const QString& lead,
                         platform::Volume* volume) {
    if (!volumeId.isEmpty()) {
        for (const platform::Volume& known : m_service.volumes()) {
            if (known.id == volumeId) {
                *volume = known;
                return true;
            }
        }
    }
    fail(lead, name, QStringLiteral("这个卷不由磁盘服务 UDisks2 管理"));
    return false;
}

// Stops at the first mount point the open folder lies on, so the window is sent home at most once.
void VolumeActions::leaveMountPoints(const QStringList& mountPoints) {
    const QString folder = m_host.openFolder();
    for (const QString& mountPoint : mountPoints) {
        if (onMountPoint(folder, mountPoint)) {
            m_host.leaveForHome();
            return;
        }
    }
}

void VolumeActions::open(const QString& volumeId, const QString& name) {
    const QString lead = QStringLiteral("无法挂载");
    platform::Volume volume;
    if (!find(volumeId, name, lead, &volume))
        return;
    if (!volume.locked) {
        mountAndOpen(volume.id, volume.name);
        return;
    }
    const std::optional<QString> passphrase =
        m_prompts.input(QStringLiteral("解锁加密卷"),
                        QStringLiteral("“%1”已加密, 请输入它的密码:").arg(volume.name), QString(), true);
    if (!passphrase)
        return;
    // The service answers later, so the guard checks that this object still exists, and the name
    // is copied because volume is local to this call.
    QPointer<VolumeActions> self(this);
    const QString shown = volume.name;
    m_service.unlock(volume.id, *passphrase, [self, shown](const platform::VolumeOutcome& outcome) {
        if (!self)
            return;
        if (!outcome.ok) {
            self->fail(QStringLiteral("无法解锁"), shown, outcome.reason);
            return;
        }
        // Mounts the id the unlock reported, which is not the locked volume's id.
        self->mountAndOpen(outcome.unlockedId, shown);
    });
}

void VolumeActions::mountAndOpen(const QString& volumeId, const QString& name) {
    QPointer<VolumeActions> self(this);
    m_host.showStatus(QStringLiteral("正在挂载“%1”...").arg(name));
    m_service.mount(volumeId, [self, name](const platform::VolumeOutcome& outcome) {
        if (!self)
            return;
        if (!outcome.ok) {
            // Clears the mounting text set before the request, so it does not stay after the
            // failure.
            self->m_host.showStatus(QString());
            self->fail(QStringLiteral("无法挂载"), name, outcome.reason);
            return;
        }
        self->m_host.showStatus(QStringLiteral("已挂载“%1”").arg(name));
        self->m_host.openRoot(outcome.mountPoint);
    });
}

void VolumeActions::unmount(const QString& volumeId, const QString& name) {
    const QString lead = QStringLiteral("无法卸载");
    platform::Volume volume;
    if (!find(volumeId, name, lead, &volume))
        return;
    if (!volume.isMounted()) {
        fail(lead, volume.name, QStringLiteral("这个卷没有挂载"));
        return;
    }
    // Leaving comes before the request, so the open folder no longer keeps the volume busy when
    // the service unmounts it.
    leaveMountPoints({volume.mountPoint});
    QPointer<VolumeActions> self(this);
    const QString shown = volume.name;
    m_service.unmount(volume.id, [self, lead, shown](const platform::VolumeOutcome& outcome) {
        if (!self)
            return;
        if (outcome.ok)
            self->m_host.showStatus(QStringLiteral("已卸载“%1”").arg(shown));
        else
            self->fail(lead, shown, outcome.reason);
    });
}

void VolumeActions::eject(const QString& volumeId, const QString& name) {
    releaseDrive(volumeId, name, QStringLiteral("无法弹出"), QStringLiteral("已弹出“%1”"),
                 &platform::VolumeService::eject);
}

void VolumeActions::powerOff(const QString& volumeId, const QString& name) {
    releaseDrive(volumeId, name, QStringLiteral("无法安全移除"), QStringLiteral("现在可以安全地拔下“%1”了"),
                 &platform::VolumeService::powerOff);
}

void VolumeActions::releaseDrive(const QString& volumeId, const QString& name, const QString& lead,
                                 const QString& doneText, DriveCall call) {
    platform::Volume volume;
    if (!find(volumeId, name, lead, &volume))
        return;
    // Every volume of the drive goes with it.
    QStringList mountPoints;
    // Gathers the mount point of the volume and of every volume on the same non-empty drive id.
    // Unmounted volumes add empty mount points, which onMountPoint never matches.
    for (const platform::Volume& other : m_service.volumes())
        if (other.id == volume.id || (!volume.driveId.isEmpty() && other.driveId == volume.driveId))
            mountPoints.append(other.mountPoint);
    leaveMountPoints(mountPoints);
    // call is a member pointer to eject or powerOff, invoked on the service with the same callback
    // shape. doneText's %1 receives the shown name on success.
    QPointer<VolumeActions> self(this);
    const QString shown = volume.name;
    (m_service.*call)(volume.id, [self, lead, doneText, shown](const platform::VolumeOutcome& outcome) {
        if (!self)
            return;
        if (outcome.ok)
            self->m_host.showStatus(doneText.arg(shown));
        else
            self->fail(lead, shown, outcome.reason);
    });
}

} // namespace pw::browser
