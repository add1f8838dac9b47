/*
 * Builds a read-only dialog of facts about one path: location, type, size, three times, an rwx
 * permission string and owner:group. The facts come from two places. entryFacts reads the exact
 * path bytes, following links, and supplies size, permissions, owner and group. The given
 * FileSystem's fileFacts supplies the type description and times. For a folder, the size row
 * starts with a placeholder while a FolderSizeJob, a child of the dialog, walks the tree off the
 * window's thread; when it finishes, its tally replaces the label text.
 */
#include "propertieswindow.h"

#include "../jobs/foldersizejob.h"
#include "../platform/entryfacts.h"
#include "../platform/filesystem.h"

#include "common/filenames.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace pw::core {

namespace {

// Nine characters in owner, group, others order, with '-' for each clear bit; mode 0754 gives
// "rwxr-xr--".
QString permissionText(unsigned mode) {
    const auto bit = [&](unsigned flag, char c) { return QLatin1Char(mode & flag ? c : '-'); };
    QString s;
    s += bit(S_IRUSR, 'r');
    s += bit(S_IWUSR, 'w');
    s += bit(S_IXUSR, 'x');
    s += bit(S_IRGRP, 'r');
    s += bit(S_IWGRP, 'w');
    s += bit(S_IXGRP, 'x');
    s += bit(S_IROTH, 'r');
    s += bit(S_IWOTH, 'w');
    s += bit(S_IXOTH, 'x');
    return s;
}

// Both reentrant lookups share one buffer. The user name is copied into owner before the group
// lookup overwrites that buffer, so the two calls must stay in this order. A failed lookup or a
// missing entry shows the number instead, e.g. "1000:1000".
QString ownerText(uid_t uid, gid_t gid) {
    char buffer[4096];
    struct passwd user {};
    struct passwd* foundUser = nullptr;
    struct group group {};
    struct group* foundGroup = nullptr;
    const QString owner = ::getpwuid_r(uid, &user, buffer, sizeof buffer, &foundUser) == 0 && foundUser
                              ? QString::fromLocal8Bit(foundUser->pw_name)
                              : QString::number(uid);
    const QString groupName = ::getgrgid_r(gid, &group, buffer, sizeof buffer, &foundGroup) == 0 && foundGroup
                                  ? QString::fromLocal8Bit(foundGroup->gr_name)
                                  : QString::number(gid);
    return owner + QLatin1Char(':') + groupName;
}

// The count is digit-grouped by the default locale, so 1234567 in an English locale reads
// "1,234,567 字节".
QString byteText(qint64 bytes) {
    return QLocale().toString(bytes) + QStringLiteral(" 字节");
}

// An error replaces the size entirely. Otherwise a nonzero count of unreadable folders is appended
// after the bytes, and zero shows the bytes alone.
QString tallyText(const platform::FolderTally& tally) {
    if (!tally.error.isEmpty())
        return QStringLiteral("无法读取(") + tally.error + QLatin1Char(')');
    if (tally.unreadable > 0)
        return byteText(tally.bytes) +
               QStringLiteral(" (另有 %1 个文件夹无法读取,没有计入)").arg(tally.unreadable);
    return byteText(tally.bytes);
}

// An invalid time gives an empty string, so its row stays blank instead of showing a bogus date.
QString timeText(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

PropertiesWindow::PropertiesWindow(const QString& path, QWidget* parent)
    : PropertiesWindow(path, platform::systemFileSystem(), parent) {}

PropertiesWindow::PropertiesWindow(const QString& path, platform::FileSystem& fileSystem, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmProperties"));
    const QFileInfo info(path);
    const QString shownName = common::shownText(info.fileName());
    // A path with no file name part, such as "/", has an empty fileName(), so the title falls back
    // to the whole path with no suffix.
    setWindowTitle(shownName.isEmpty() ? common::shownText(path) : shownName + QStringLiteral(" 属性"));
    // Reached by the name's exact bytes: Qt's file classes would look for its UTF-8 form.
    const std::optional<platform::EntryFacts> entry = platform::entryFacts(path, platform::FollowLinks::Yes);
    // When entryFacts fails, the size row shows 0 bytes and the permission and owner rows stay
    // empty; the entry is also not treated as a folder.
    const bool known = entry.has_value();
    const bool folder = known && entry->isFolder();

    auto* form = new QFormLayout;
    // The label is returned so that the size row can be found again and updated after the count.
    const auto row = [&](const QString& label, const QString& value) {
        auto* field = new QLabel(value);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, field);
        return field;
    };
    const auto facts = fileSystem.fileFacts(path);
    row(QStringLiteral("位置:"), common::shownText(info.absoluteFilePath()));
    row(QStringLiteral("类型:"), facts ? facts->typeDescription : QString());
    QLabel* size = row(QStringLiteral("大小:"),
                       folder ? QStringLiteral("正在计算...") : byteText(known ? entry->size : 0));
    size->setObjectName(QStringLiteral("lblSize"));
    // Only folders start a count. For files the size is final from entryFacts.
    if (folder)
        countFolder(path, fileSystem, size);
    // Without fileFacts the three time rows are left out entirely, not shown blank.
    if (facts) {
        row(QStringLiteral("创建时间:"), timeText(facts->created));
        row(QStringLiteral("修改时间:"), timeText(facts->modified));
        row(QStringLiteral("访问时间:"), timeText(facts->accessed));
    }
    row(QStringLiteral("权限:"), known ? permissionText(entry->permissions) : QString());
    row(QStringLiteral("所有者:"), known ? ownerText(uid_t(entry->owner), gid_t(entry->group)) : QString());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

} // namespace pw::core

namespace pw::core {

// The count, a child of the window, is cancelled and waited for as the window goes.
PropertiesWindow::~PropertiesWindow() = default;

// A big tree takes seconds to minutes to walk: the window stays responsive meanwhile and
// shows the size once it is known.
void PropertiesWindow::countFolder(const QString& path, platform::FileSystem& fileSystem, QLabel* sizeLabel) {
    m_counting = new FolderSizeJob(fileSystem, path, this);
    // sizeLabel is the connection's context, so the slot does not run once the label is gone. The
    // job deletes itself only after its result has been read into the label.
    connect(m_counting, &Job::finished, sizeLabel, [job = m_counting.data(), sizeLabel] {
        sizeLabel->setText(tallyText(job->result()));
        job->deleteLater();
    });
    // The count starts only after the finished connection exists, so a quick finish cannot be
    // missed.
    m_counting->start();
}

} // namespace pw::core
