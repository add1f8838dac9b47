#include "propertieswindow.h"

#include "../jobs/foldersizejob.h"
#include "../platform/filesystem.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pw::core {

namespace {

QString permissionText(QFileDevice::Permissions p) {
    const auto bit = [&](QFileDevice::Permission flag, char c) { return QLatin1Char(p & flag ? c : '-'); };
    QString s;
    s += bit(QFileDevice::ReadOwner, 'r');
    s += bit(QFileDevice::WriteOwner, 'w');
    s += bit(QFileDevice::ExeOwner, 'x');
    s += bit(QFileDevice::ReadGroup, 'r');
    s += bit(QFileDevice::WriteGroup, 'w');
    s += bit(QFileDevice::ExeGroup, 'x');
    s += bit(QFileDevice::ReadOther, 'r');
    s += bit(QFileDevice::WriteOther, 'w');
    s += bit(QFileDevice::ExeOther, 'x');
    return s;
}

QString byteText(qint64 bytes) {
    return QLocale().toString(bytes) + QStringLiteral(" 字节");
}

QString tallyText(const platform::FolderTally& tally) {
    if (!tally.error.isEmpty())
        return QStringLiteral("无法读取(") + tally.error + QLatin1Char(')');
    if (tally.unreadable > 0)
        return byteText(tally.bytes) +
               QStringLiteral(" (另有 %1 个文件夹无法读取,没有计入)").arg(tally.unreadable);
    return byteText(tally.bytes);
}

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
    setWindowTitle(info.fileName().isEmpty() ? path : info.fileName() + QStringLiteral(" 属性"));

    auto* form = new QFormLayout;
    const auto row = [&](const QString& label, const QString& value) {
        auto* field = new QLabel(value);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, field);
        return field;
    };
    const auto facts = fileSystem.fileFacts(path);
    row(QStringLiteral("位置:"), info.absoluteFilePath());
    row(QStringLiteral("类型:"), facts ? facts->typeDescription : QString());
    QLabel* size =
        row(QStringLiteral("大小:"), info.isDir() ? QStringLiteral("正在计算...") : byteText(info.size()));
    size->setObjectName(QStringLiteral("lblSize"));
    if (info.isDir())
        countFolder(path, fileSystem, size);
    if (facts) {
        row(QStringLiteral("创建时间:"), timeText(facts->created));
        row(QStringLiteral("修改时间:"), timeText(facts->modified));
        row(QStringLiteral("访问时间:"), timeText(facts->accessed));
    }
    row(QStringLiteral("权限:"), permissionText(info.permissions()));
    row(QStringLiteral("所有者:"), info.owner() + QLatin1Char(':') + info.group());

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
    connect(m_counting, &Job::finished, sizeLabel, [job = m_counting.data(), sizeLabel] {
        sizeLabel->setText(tallyText(job->result()));
        job->deleteLater();
    });
    m_counting->start();
}

} // namespace pw::core
